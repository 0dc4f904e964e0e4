// The Polish causes of failed commands over HTTPS: what the user reads behind
// "Pokaż szczegóły…" for each HTTP status and redirect problem.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "failure_explanation.h"

namespace updater {
namespace {

using ::testing::HasSubstr;

struct CauseCase {
    const char* name;
    FailureFacts facts;
    std::vector<std::string> mentions;
};

std::ostream& operator<<(std::ostream& out, const CauseCase& c) { return out << c.name; }

class HttpsCause : public ::testing::TestWithParam<CauseCase> {};

TEST_P(HttpsCause, SaysWhatWentWrongAndWhatToCheck)
{
    const FailureContext context{"aktualizacje.firma.pl", 443, TlsMode::Try, 60, "qv_1/info.dat", Scheme::Https};
    const std::string cause = explainFailure(GetParam().facts, context);
    for (const std::string& mention : GetParam().mentions)
        EXPECT_THAT(cause, HasSubstr(mention));
}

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
