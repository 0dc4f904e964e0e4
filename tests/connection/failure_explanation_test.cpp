// The Polish causes of failed commands over HTTPS and through a proxy: what
// the user reads behind "Pokaż szczegóły…" for each HTTP status, redirect
// problem and refusal of the proxy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "failure_explanation.h"

namespace updater {
namespace {

using ::testing::HasSubstr;

// One row for both suites below. The name becomes part of the GoogleTest test name, so it must be
// unique within its suite and hold only letters, digits and underscores. Every text in mentions
// has to occur in the explanation, in whatever order.
struct CauseCase {
    const char* name;
    FailureFacts facts;
    std::vector<std::string> mentions;
};

// GoogleTest prints a parameter through this operator; without it a failing row would show up as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const CauseCase& c) { return out << c.name; }

class HttpsCause : public ::testing::TestWithParam<CauseCase> {};

TEST_P(HttpsCause, SaysWhatWentWrongAndWhatToCheck)
{
    // The same request for all rows, so only the facts decide the text. Host and path matter to
    // the expectations: "Na serwerze nie ma qv_1/info.dat." takes its path from here. The last
    // field is empty because no proxy is involved; ProxyCause fills it.
    const FailureContext context{"aktualizacje.firma.pl", 443, TlsMode::Try, 60, "qv_1/info.dat", Scheme::Https, ""};
    const std::string cause = explainFailure(GetParam().facts, context);
    for (const std::string& mention : GetParam().mentions)
        EXPECT_THAT(cause, HasSubstr(mention));
}

// Rows 401 and 403 share one sentence and differ in the number, while 503 advises trying later and
// 405 reads as a refusal. A 404 without a reason phrase, as HTTP/2 sends it, still has to yield
// "HTTP 404". Both redirect rows carry status 302, so it is the curl result that tells too many
// redirects from one that leaves HTTPS.
INSTANTIATE_TEST_SUITE_P(
    Statuses, HttpsCause,
    ::testing::Values(
        CauseCase{"Unauthorized", {CURLE_HTTP_RETURNED_ERROR, 401, "Unauthorized", "", "", true},
                  {"Serwer odrzucił logowanie (401)", "Sprawdź użytkownika i hasło w updater.ini",
                   "Odpowiedź serwera: HTTP 401 Unauthorized"}},
        CauseCase{"Forbidden", {CURLE_HTTP_RETURNED_ERROR, 403, "Forbidden", "", "", true},
                  {"Serwer odrzucił logowanie (403)", "HTTP 403 Forbidden"}},
        CauseCase{"NotFound", {CURLE_HTTP_RETURNED_ERROR, 404, "Not Found", "", "", true},
                  {"Na serwerze nie ma qv_1/info.dat.", "HTTP 404 Not Found"}},
        CauseCase{"NotFoundOverHttp2", {CURLE_HTTP_RETURNED_ERROR, 404, "", "", "", true},
                  {"Na serwerze nie ma qv_1/info.dat.", "HTTP 404"}},
        CauseCase{"ServerError", {CURLE_HTTP_RETURNED_ERROR, 503, "Service Unavailable", "", "", true},
                  {"Błąd serwera przy pobieraniu qv_1/info.dat", "Spróbuj później", "HTTP 503"}},
        CauseCase{"AnotherRefusal", {CURLE_HTTP_RETURNED_ERROR, 405, "Method Not Allowed", "", "", true},
                  {"Serwer odmówił pobrania qv_1/info.dat", "HTTP 405"}},
        CauseCase{"EndlessRedirects", {CURLE_TOO_MANY_REDIRECTS, 302, "Found", "Maximum (3) redirects followed", "", true},
                  {"przekierowuje", "zbyt wiele razy"}},
        CauseCase{"ARedirectOffHttps", {CURLE_UNSUPPORTED_PROTOCOL, 302, "Found", "Protocol \"http\" not supported", "", true},
                  {"poza HTTPS"}},
        CauseCase{"AnUntrustedCertificate", {CURLE_PEER_FAILED_VERIFICATION, 0, "", "SSL certificate problem", "", true},
                  {"aktualizacje.firma.pl", "certyfikat nie jest zaufany"}}),
    [](const ::testing::TestParamInfo<CauseCase>& info) { return std::string(info.param.name); });

// A suite of its own because the context differs: an FTP request that goes through a proxy.
class ProxyCause : public ::testing::TestWithParam<CauseCase> {};

// A proxy's own failure is named as the proxy's, never as the server's.
TEST_P(ProxyCause, NamesTheProxyWithoutItsCredentials)
{
    // The proxy address comes in with its credentials already replaced by ***, and the rows expect
    // it in the explanation in just that form.
    const FailureContext context{"ftp.firma.pl", 21, TlsMode::Try, 60, "qv_1/", Scheme::Ftp,
                                 "http://***@proxy.firma.pl:3128"};
    const std::string cause = explainFailure(GetParam().facts, context);
    for (const std::string& mention : GetParam().mentions)
        EXPECT_THAT(cause, HasSubstr(mention));
}

// Builds facts in which the server's own code is 0 and the proxy's answer, if there is one, sits
// apart in proxyCode. This separation lets a row tell a 407 from the proxy from a code sent by the
// server.
FailureFacts proxyFacts(CURLcode result, int proxyCode, const char* curlText)
{
    FailureFacts facts{result, 0, "", curlText, "", true};
    facts.proxyCode = proxyCode;
    return facts;
}

// With a proxy in the context, CURLE_COULDNT_CONNECT has to be blamed on the proxy, and a 502
// reads as the proxy refusing the way to ftp.firma.pl:21. The SOCKS row has no code, so the word
// SOCKS5 can only come from curl's text. The last row skips proxyFacts and gives the server's code
// 530: a proxy in use must not draw the blame for a login the server refused.
INSTANTIATE_TEST_SUITE_P(
    Proxies, ProxyCause,
    ::testing::Values(
        CauseCase{"ItsLoginRefused", proxyFacts(CURLE_RECV_ERROR, 407, "CONNECT tunnel failed, response 407"),
                  {"Serwer pośredniczący http://***@proxy.firma.pl:3128 odrzucił logowanie (407)",
                   "Sprawdź użytkownika i hasło w ustawieniu proxy"}},
        CauseCase{"TheServerRefusedThroughIt", proxyFacts(CURLE_RECV_ERROR, 502, "CONNECT tunnel failed, response 502"),
                  {"odmówił połączenia z ftp.firma.pl:21 (502)"}},
        CauseCase{"ASocksRefusal", proxyFacts(CURLE_PROXY, 0, "User was rejected by the SOCKS5 server"),
                  {"Serwer pośredniczący http://***@proxy.firma.pl:3128 odmówił połączenia z ftp.firma.pl:21",
                   "SOCKS5"}},
        CauseCase{"ItsNameUnknown", proxyFacts(CURLE_COULDNT_RESOLVE_PROXY, 0, ""),
                  {"Nie znaleziono serwera pośredniczącego http://***@proxy.firma.pl:3128", "ustawienie proxy"}},
        CauseCase{"ItRefusesTheConnection", proxyFacts(CURLE_COULDNT_CONNECT, 0, "Failed to connect"),
                  {"Nie można połączyć z serwerem pośredniczącym", "ustawienie proxy"}},
        CauseCase{"TheServersOwnFailureStaysTheServers",
                  FailureFacts{CURLE_LOGIN_DENIED, 530, "Login incorrect.", "", "", true},
                  {"Serwer odrzucił logowanie (530)"}}),
    [](const ::testing::TestParamInfo<CauseCase>& info) { return std::string(info.param.name); });

// describeFailure gets no context, so code and info come from the facts alone. For 404 with "Not
// Found" the code is the HTTP status, not the number of the curl result.
TEST(HttpsReport, TheStatusLineShowsTheHttpStatusAndItsReason)
{
    const FailureReport report = describeFailure({CURLE_HTTP_RETURNED_ERROR, 404, "Not Found", "", "", true});
    EXPECT_EQ(report.code, 404);
    EXPECT_EQ(report.info, "Not Found");
    const FailureReport bare =
        describeFailure({CURLE_HTTP_RETURNED_ERROR, 404, "", "The requested URL returned error: 404", "", true});
    EXPECT_EQ(bare.info, "The requested URL returned error: 404") << "without a reason phrase, curl's text";
}

}  // namespace
}  // namespace updater
