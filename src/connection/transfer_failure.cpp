#include "transfer_failure.h"

#include <algorithm>
#include <optional>
#include <vector>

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
    if (refusedByProxy(facts))
        return {facts.proxyCode != 0 ? facts.proxyCode : static_cast<int>(facts.result),
                facts.curlText.empty() ? std::string(curl_easy_strerror(facts.result)) : facts.curlText};
    const bool errorReply = facts.replyCode >= 400;
    if (facts.result == CURLE_USE_SSL_FAILED) {
        std::string info = "serwer nie oferuje szyfrowania TLS, a ustawienie tls=require go wymaga";
        if (errorReply)
            info += " (" + std::to_string(facts.replyCode) + " " + facts.replyText + ")";
        return {errorReply ? facts.replyCode : static_cast<int>(facts.result), info};
    }
    if (isReplyFailure(facts.result) && errorReply)
        return {facts.replyCode, facts.replyText};
    // An HTTP error status (over HTTP/2 without a reason phrase: curl's text).
    if (facts.result == CURLE_HTTP_RETURNED_ERROR && errorReply)
        return {facts.replyCode, !facts.replyText.empty() ? facts.replyText
                                 : !facts.curlText.empty() ? facts.curlText
                                                           : std::string(curl_easy_strerror(facts.result))};
    return {static_cast<int>(facts.result),
            facts.curlText.empty() ? std::string(curl_easy_strerror(facts.result)) : facts.curlText};
}

bool isUnreachable(CURLcode result, bool connected)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        return !connected;
    default:
        return false;
    }
}

bool brokenByNetwork(CURLcode result, bool dataFlowed, bool refusedByTheProxy, bool localFailure)
{
    if (refusedByTheProxy || localFailure)
        return false;
    switch (result) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    case CURLE_OPERATION_TIMEDOUT:
        return dataFlowed;
    default:
        return false;
    }
}

bool refusedByProxy(const FailureFacts& facts)
{
    return (facts.proxyCode != 0 && (facts.proxyCode < 200 || facts.proxyCode >= 300)) ||
           facts.result == CURLE_PROXY;
}

std::string withoutSecret(std::string text, const std::string& secret)
{
    if (secret.empty() || text.find(secret) == std::string::npos)
        return text;
    // The mask is made of a character the password does not hold: "***" as a
    // rule. A mask of a character the password holds could itself complete an
    // occurrence ("*abc" in "*abcabc" masked as "***abc"); one of another
    // character cannot take part in any.
    const auto maskCharacter = [&secret]() -> std::optional<char> {
        const auto fits = [&](int c) { return secret.find(static_cast<char>(c)) == std::string::npos; };
        for (const int c : {'*', '#'}) {
            if (fits(c))
                return static_cast<char>(c);
        }
        for (int c = '!'; c <= '~'; ++c) {
            if (fits(c))
                return static_cast<char>(c);
        }
        for (int c = 1; c <= 0xFF; ++c) {  // never NUL, which would cut the text
            if (fits(c))
                return static_cast<char>(c);
        }
        return std::nullopt;
    }();
    const std::string mask = maskCharacter ? std::string(3, *maskCharacter) : std::string();
    // Every byte inside an occurrence, overlapping ones included, is covered;
    // each run of covered bytes becomes one mask, so the mask tells neither
    // how often nor how the password repeats. Without a mask the occurrences
    // are cut out, and cutting can join a new one: go on until none is left.
    do {
        std::vector<bool> covered(text.size(), false);
        std::size_t coveredTo = 0;
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
            const std::size_t from = std::max(at, coveredTo);
            coveredTo = at + secret.size();
            std::fill(covered.begin() + static_cast<std::ptrdiff_t>(from),
                      covered.begin() + static_cast<std::ptrdiff_t>(coveredTo), true);
        }
        std::string masked;
        masked.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!covered[i])
                masked += text[i];
            else if (i == 0 || !covered[i - 1])
                masked += mask;
        }
        text = std::move(masked);
    } while (mask.empty() && text.find(secret) != std::string::npos);
    return text;
}

}  // namespace updater
