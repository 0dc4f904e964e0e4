#include "transfer_failure.h"

namespace updater {

namespace {

// Failures that a server reply stands behind.
bool isReplyFailure(CURLcode result)
{
    switch (result) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_PRET_FAILED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_QUOTE_ERROR:
        return true;
    default:
        return false;
    }
}

}  // namespace

FailureReport describeFailure(const FailureFacts& facts)
{
    // A failed or refused write (the write or progress callback stopped the
    // transfer) is the first cause, whatever the server said after it.
    const bool stoppedHere = facts.result == CURLE_WRITE_ERROR || facts.result == CURLE_ABORTED_BY_CALLBACK;
    if (stoppedHere && !facts.localError.empty())
        return {static_cast<int>(facts.result), facts.localError};
    const bool errorReply = facts.replyCode >= 400;
    if (facts.result == CURLE_USE_SSL_FAILED) {
        std::string info = "serwer nie oferuje szyfrowania TLS, a ustawienie tls=require go wymaga";
        if (errorReply)
            info += " (" + std::to_string(facts.replyCode) + " " + facts.replyText + ")";
        return {errorReply ? facts.replyCode : static_cast<int>(facts.result), info};
    }
    if (isReplyFailure(facts.result) && errorReply)
        return {facts.replyCode, facts.replyText};
    return {static_cast<int>(facts.result),
            facts.curlText.empty() ? std::string(curl_easy_strerror(facts.result)) : facts.curlText};
}

bool isUnreachable(CURLcode result, bool connected)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        return !connected;
    default:
        return false;
    }
}

std::string withoutSecret(std::string text, const std::string& secret)
{
    if (secret.empty())
        return text;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

}  // namespace updater
