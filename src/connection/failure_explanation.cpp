/*
 * Turns the facts of a failed transfer into one Polish message, trying specific causes before
 * general ones. explainFailure takes a local refusal as it stands, then asks explainProxyFailure
 * when a proxy is set, then picks a text by curl's result code, leaving HTTP statuses to
 * explainHttpStatus. What no case claims ends in a general sentence with the library's text. The
 * helpers for the server's reply begin with a blank, so they can be appended to a finished
 * sentence.
 */
#include "failure_explanation.h"

namespace updater {
namespace {

std::string serverReply(const FailureFacts& facts)
{
    // Code 0 stands for no reply; the message then ends without this part instead of showing a
    // bare 0.
    if (facts.replyCode == 0)
        return {};
    return " Odpowiedź serwera: " + std::to_string(facts.replyCode) + " " + facts.replyText;
}

std::string httpReply(const FailureFacts& facts)
{
    // The reason phrase may be missing, as HTTP/2 sends none; the number then stands alone with no
    // trailing blank.
    return " Odpowiedź serwera: HTTP " + std::to_string(facts.replyCode) +
           (facts.replyText.empty() ? std::string() : " " + facts.replyText);
}

std::string libraryText(const FailureFacts& facts)
{
    // The text recorded for this transfer is preferred as the more exact one; curl's fixed text
    // for the result code fills in when it is empty.
    return facts.curlText.empty() ? std::string(curl_easy_strerror(facts.result)) : facts.curlText;
}

std::string address(const FailureContext& context)
{
    return context.host + ":" + std::to_string(context.port);
}

// An HTTP error status, by what the user can do about it.
std::string explainHttpStatus(const FailureFacts& facts, const FailureContext& context)
{
    const int status = facts.replyCode;
    // The order of these tests matters only for the last return, which takes what is left: 429,
    // for example, matches no test and is reported as a plain refusal.
    if (status == 401 || status == 403)
        return "Serwer odrzucił logowanie (" + std::to_string(status) +
               "). Sprawdź użytkownika i hasło w updater.ini." + httpReply(facts);
    if (status == 404 || status == 410)
        return "Na serwerze nie ma " + context.remotePath + "." + httpReply(facts);
    if (status >= 500)
        return "Błąd serwera przy pobieraniu " + context.remotePath +
               ": serwer nie może teraz obsłużyć żądania. Spróbuj później." + httpReply(facts);
    return "Serwer odmówił pobrania " + context.remotePath + "." + httpReply(facts);
}

// A failure of the proxy itself; "" when the proxy is not the cause.
std::string explainProxyFailure(const FailureFacts& facts, const FailureContext& context)
{
    const std::string proxy = "Serwer pośredniczący " + context.proxy;
    // Tested before refusedByProxy, so that a 407 gets the advice about the proxy's user and
    // password and not the general refusal.
    if (facts.proxyCode == 407)
        return proxy + " odrzucił logowanie (407). Sprawdź użytkownika i hasło w ustawieniu proxy.";
    if (refusedByProxy(facts))
        return proxy + " odmówił połączenia z " + address(context) +
               (facts.proxyCode != 0 ? " (" + std::to_string(facts.proxyCode) + ")" : std::string()) + ". " +
               libraryText(facts);
    // With a proxy set, curl connects to the proxy and not to the server, so a failed connection
    // is blamed on the proxy setting here; explainFailure's own case would send the user to host
    // and port.
    switch (facts.result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Nie znaleziono serwera pośredniczącego " + context.proxy +
               ": nie ma takiej nazwy. Sprawdź ustawienie proxy.";
    case CURLE_COULDNT_CONNECT:
        return "Nie można połączyć z serwerem pośredniczącym " + context.proxy +
               ": połączenie odrzucone lub niemożliwe. Sprawdź ustawienie proxy. (" + libraryText(facts) + ")";
    // Empty hands the failure back to explainFailure, which goes on as if no proxy were set.
    default:
        return {};
    }
}

}  // namespace

std::string explainFailure(const FailureFacts& facts, const FailureContext& context)
{
    // A local refusal (the disk, the cap, a folder that cannot be written)
    // says it all already.
    if (!facts.localError.empty())
        return facts.localError;
    if (!context.proxy.empty()) {
        if (std::string cause = explainProxyFailure(facts, context); !cause.empty())
            return cause;
    }

    switch (facts.result) {
    case CURLE_HTTP_RETURNED_ERROR:
        return explainHttpStatus(facts, context);
    case CURLE_TOO_MANY_REDIRECTS:
        return "Serwer przekierowuje pobieranie " + context.remotePath + " zbyt wiele razy. " + libraryText(facts);
    // Only an HTTPS transfer gets the redirect text; under another scheme the break leads to the
    // general sentence at the end.
    case CURLE_UNSUPPORTED_PROTOCOL:
        if (context.scheme == Scheme::Https)
            return "Serwer przekierowuje pobieranie " + context.remotePath +
                   " poza HTTPS; aktualizator pobiera tylko szyfrowanym połączeniem. " + libraryText(facts);
        break;
    case CURLE_LOGIN_DENIED:
        return "Serwer odrzucił logowanie" +
               (facts.replyCode != 0 ? " (" + std::to_string(facts.replyCode) + ")" : std::string()) +
               ". Sprawdź użytkownika i hasło w updater.ini." + serverReply(facts);
    case CURLE_USE_SSL_FAILED:
        return "Serwer nie obsługuje TLS, a ustawienie tls = require go wymaga." + serverReply(facts);
    // These results all concern trust in the certificate, so they share the hint at cafile; other
    // handshake failures come as CURLE_SSL_CONNECT_ERROR below.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return "Nie można potwierdzić tożsamości serwera " + context.host +
               ": jego certyfikat nie jest zaufany (ustawienie cafile). " + libraryText(facts);
    case CURLE_SSL_CONNECT_ERROR:
        return "Nie udało się nawiązać szyfrowanego połączenia z " + address(context) + ". " + libraryText(facts);
    case CURLE_COULDNT_RESOLVE_HOST:
        return "Nie znaleziono serwera " + context.host + ": nie ma takiej nazwy. Sprawdź ustawienie host.";
    case CURLE_COULDNT_CONNECT:
        return "Nie można połączyć z " + address(context) +
               ": połączenie odrzucone lub niemożliwe. Sprawdź ustawienia host i port. (" + libraryText(facts) + ")";
    case CURLE_OPERATION_TIMEDOUT:
        // The same result covers two situations: without a connection the address is named, as
        // host or port may be wrong, while after connecting only the server's silence is reported.
        if (!facts.connected)
            return "Nie można połączyć z " + address(context) + ": brak odpowiedzi od " +
                   std::to_string(context.timeoutSeconds) + " s.";
        return "Serwer nie odpowiada od " + std::to_string(context.timeoutSeconds) + " s.";
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        return "Na serwerze nie ma " + context.remotePath + "." + serverReply(facts);
    case CURLE_REMOTE_ACCESS_DENIED:
        return "Serwer odmówił dostępu do " + context.remotePath + "." + serverReply(facts);
    default:
        break;
    }
    // FTP's 530 means not logged in. It is tested after the switch, so it catches the results that
    // had no text of their own there, while CURLE_LOGIN_DENIED has already returned.
    if (facts.replyCode == 530)
        return "Serwer odrzucił logowanie (530). Sprawdź użytkownika i hasło w updater.ini." + serverReply(facts);
    return "Przesyłanie " + context.remotePath + " nie powiodło się: " + libraryText(facts) + serverReply(facts);
}

}  // namespace updater
