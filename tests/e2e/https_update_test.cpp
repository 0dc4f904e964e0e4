// Whole unattended updates over HTTPS by the real program against the test
// web server (a static file server with TLS), serving what mkrelease
// publishes: a full update and the run after it, a release below a folder
// of the server, a signed release, redirects, and the mistakes a user makes
// (an untrusted certificate, a wrong password, missing files) with their
// causes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "ed25519.h"
#include "publisher.h"
#include "release_signing.h"
#include "signature_verifier.h"

namespace updater::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kTitle = "Aktualizacja oprogramowania";
const std::string kCompletedLine =
    R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";

// The states of the probe on a new connection, as the status line shows them.
const std::vector<std::string> kNewConnectionStates = {
    "Szukam Hosta",     "Host znaleziony",     "Nawiązuje połączenie", "Połączenie nawiązano", "Wysyłam żądanie",
    "Żądanie wysłano", "Otrzymuję odpowiedz", "Odpowiedz otrzymana", "Odpowiedz kompletna"};

// Server side of the account whose client side accountSettings() writes; the two must stay in
// step, or the server refuses the login.
testing::WebServerOptions withAccount()
{
    testing::WebServerOptions options;
    options.user = "Skarvel";
    options.password = UpdaterE2eTest::kPassword;
    return options;
}

std::string accountSettings()
{
    return "user = Skarvel\npassword = " + std::string(UpdaterE2eTest::kPassword) + "\n";
}

// Follows one update from the first HEAD to the last archive through the server's own request
// list, then runs again to show that the installed files count as current.
TEST_F(UpdaterE2eTest, AnHttpsUpdateCompletesThenASecondRunFindsNothing)
{
    makeProgramFolder();
    writeUsualFiles();
    startWebServer(withAccount());
    writeSettingsForWebServer(accountSettings());

    const ProcessOutcome first = runUpdater({"--unattended"});

    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, kCompletedLine + "\n");
    expectUsualUpdateDone();
    const auto statuses = linesStartingWith(first.err, "status: ");
    // Must stop the test when the list is short, because the next line takes an iterator nine
    // places past the beginning. Further status lines may follow those nine.
    ASSERT_GE(statuses.size(), kNewConnectionStates.size()) << first.err;
    EXPECT_EQ(std::vector<std::string>(statuses.begin(), statuses.begin() + kNewConnectionStates.size()),
              kNewConnectionStates)
        << "the probe shows the states of a new connection";
    const auto requests = web_->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().method + " " + requests.front().path, "HEAD /qv_1/info.dat") << "the probe";
    std::vector<std::string> fetched;
    for (const testing::WebRequest& request : requests) {
        EXPECT_EQ(request.status, 200) << request.path;
        if (request.method == "GET")
            fetched.push_back(request.path);
    }
    // Order and count are fixed: the manifest, then one archive per changed or missing file, with
    // no cennik.csv among them. The ó of wzór.txt travels as its two UTF-8 bytes, %c3%b3.
    EXPECT_THAT(fetched, ElementsAre("/qv_1/info.dat", "/qv_1/dane/wz%c3%b3r.txt.zip", "/qv_1/klient.exe.zip",
                                     "/qv_1/pomoc.txt.zip", "/qv_1/wersje.txt.zip"));

    const ProcessOutcome second = runUpdater({"--unattended"});
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_EQ(second.out, kCompletedLine + "\n");
    // The run passes through backup, update and clean-up even with nothing to install. The match
    // is exact, so an extra progress line, such as one for a download, would fail it.
    EXPECT_THAT(linesStartingWith(second.err, "progress: "),
                ElementsAre("Wyszukiwanie serwera...", "Gotowy do pobrania plików.", "Pobieram pliki konfiguracji...",
                            "Analiza wersji", "Backup bieżącej wersji ...", "Aktualizacja",
                            "Kasowanie zbędnych plików..."));
}

struct FolderCase {
    const char* name;
    const char* setting;                   // the path line of updater.ini
    std::vector<std::string> environment;  // beside it
};

// googletest prints a parameter through this operator, so a failure shows the case's name instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const FolderCase& c) { return out << c.name; }

class ReleaseBelowAFolder : public UpdaterE2eTest, public ::testing::WithParamInterface<FolderCase> {};

// The release may lie in any folder of the web server; the path names it
// with or without its closing "/", and UPDATER_PATH overrides the file.
TEST_P(ReleaseBelowAFolder, IsFoundThroughThePathSetting)
{
    makeProgramFolder();
    writeUsualFiles();
    // The blank in the folder name must reach the server as %20, which the first request below
    // confirms.
    startWebServer({}, "pub/aktualizacje klienta");
    writeSettingsForWebServer(GetParam().setting);
    // startUpdater reads environment_, so it is set before the run. In FromTheEnvironment the file
    // names a folder with no release, and the run can succeed only through UPDATER_PATH.
    environment_ = GetParam().environment;

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    expectUsualUpdateDone();
    EXPECT_EQ(web_->requests().front().path, "/pub/aktualizacje%20klienta/qv_1/info.dat");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ReleaseBelowAFolder,
    ::testing::Values(FolderCase{"WithoutClosingSlash", "path = pub/aktualizacje klienta\n", {}},
                      FolderCase{"WithBothSlashes", "path = /pub/aktualizacje klienta/\n", {}},
                      FolderCase{"FromTheEnvironment", "path = /gdzie/indziej\n",
                                 {"UPDATER_PATH=/pub/aktualizacje klienta/"}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST_F(UpdaterE2eTest, ASignedReleaseServedOverHttpsInstalls)
{
    makeProgramFolder();
    writeUsualFiles();
    // startWebServer would publish without a signature, so the server is made by hand and the
    // release published with the key.
    web_ = std::make_unique<testing::WebServerFixture>();
    const Ed25519PrivateKey maker = Ed25519PrivateKey::generate();
    // The key goes through its PEM text and back, so an update that installs also shows that the
    // signing key survives the trip and still matches the public key in updater.ini.
    const ReleaseSigning signing{Ed25519PrivateKey::fromPem(maker.toPem()), 20261201120000, std::nullopt};
    std::ostringstream log;
    updater::publishRelease(release_, web_->home(), log, &signing);
    writeSettingsForWebServer("[security]\npublic_keys = " + publicKeyToBase64(maker.publicKey()) + "\n");

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.out, kCompletedLine + "\n");
    expectUsualUpdateDone();
    // Success alone would not show that the signature was asked for; the bytes sent for info.sig
    // show that it was at least fetched.
    EXPECT_GT(web_->bodyBytesSent("/qv_1/info.sig"), 0) << "the statement was not fetched";
}

// A web server may move the release; within the same server the password
// goes along.
TEST_F(UpdaterE2eTest, AnHttpsRedirectOnTheSameServerIsFollowed)
{
    makeProgramFolder();
    writeUsualFiles();
    testing::WebServerOptions options = withAccount();
    // The release lies under nowe alone, so a client that ignored the redirect would find nothing
    // at /qv_1/. The server asks for the account there too, and success shows that the password
    // was sent again.
    options.redirect = {"/qv_1/", "/nowe/qv_1/"};
    startWebServer(options, "nowe");
    writeSettingsForWebServer(accountSettings());

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    expectUsualUpdateDone();
    // Entry 0 is the request for the old path, entry 1 the one the redirect leads to; at() throws
    // if no second request was made.
    EXPECT_EQ(web_->requests().at(1).path, "/nowe/qv_1/info.dat");
}

struct CauseCase {
    const char* name;
    std::function<void(UpdaterE2eTest&)> arrange;
    std::string box;                // as it stands in the JSON line; "@": the missing manifest's box
    std::vector<std::string> gist;  // what the detail line must hold
};

std::ostream& operator<<(std::ostream& out, const CauseCase& c) { return out << c.name; }

// Differs from kPassword, which finish() searches for, so the test below has to search for this
// one itself.
constexpr const char* kWrongPassword = "Zle-Haslo-Www-31";

class HttpsFailureCause : public UpdaterE2eTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(HttpsFailureCause, TheBoxKeepsItsTextAndTheDetailLineGivesTheRealCause)
{
    makeProgramFolder();
    writeUsualFiles();
    // Runs after the release files are written, because a case may publish them as it starts its
    // server.
    GetParam().arrange(*this);

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 1);
    // The cases are built before any program folder exists, so "@" stands for a text that needs
    // program_. The doubled backslashes leave \r\n as four characters, as the JSON line has them.
    const std::string box = GetParam().box == "@"
                                ? "Aktualizacja niemożliwa, brak pliku\\r\\n" + program_ + "/upd/info.dat"
                                : GetParam().box;
    EXPECT_EQ(outcome.out, boxLine("error", kTitle, box) + "\n") << outcome.err;
    const auto details = linesStartingWith(outcome.err, "detail: ");
    ASSERT_EQ(details.size(), 1u) << outcome.err;
    for (const std::string& gist : GetParam().gist)
        EXPECT_THAT(details[0], HasSubstr(gist));
    const std::string log = readProgramFile("updater.log");
    for (const std::string* text : {&outcome.out, &outcome.err, &log})
        EXPECT_EQ(text->find(kWrongPassword), std::string::npos) << "the password shows";
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, HttpsFailureCause,
    ::testing::Values(
        CauseCase{"AnUntrustedCertificate",
                  [](UpdaterE2eTest& t) {
                      // Like writeSettingsForWebServer but without cafile, hence the text written
                      // out.
                      t.startWebServer();
                      // The system's trusted certificates know nothing of the test server's.
                      t.writeSettings("[connection]\nscheme = https\nhost = 127.0.0.1\nport = " +
                                      std::to_string(t.web_->port()) + "\ntimeout = 5\n");
                  },
                  "@",
                  {"certyfikat nie jest zaufany"}},
        CauseCase{"AWrongPassword",
                  [](UpdaterE2eTest& t) {
                      t.startWebServer(withAccount());
                      t.writeSettingsForWebServer("user = Skarvel\npassword = " + std::string(kWrongPassword) +
                                                  "\n");
                  },
                  "@",
                  {"Serwer odrzucił logowanie (401)", "Sprawdź użytkownika i hasło"}},
        CauseCase{"ARedirectToAnotherHostGetsNoPassword",
                  [](UpdaterE2eTest& t) {
                      testing::WebServerOptions options = withAccount();
                      options.redirect = {"/qv_1/", "https://localhost:{port}/qv_1/"};
                      t.startWebServer(options);
                      t.writeSettingsForWebServer(accountSettings());
                  },
                  "@",
                  {"Serwer odrzucił logowanie (401)"}},
        CauseCase{"NoReleaseOnTheServer",
                  [](UpdaterE2eTest& t) {
                      // Started without publishing, so even the manifest is missing.
                      t.web_ = std::make_unique<testing::WebServerFixture>();
                      t.writeSettingsForWebServer();
                  },
                  "@",
                  {"Na serwerze nie ma qv_1/info.dat", "HTTP 404"}},
        CauseCase{"AMissingArchive",
                  [](UpdaterE2eTest& t) {
                      t.startWebServer();
                      // Removed after publishing, so the manifest still lists the file. The run
                      // gets past the manifest and fails at the archive, hence a box that names
                      // KLIENT.EXE.
                      std::filesystem::remove(t.web_->home() + "/qv_1/klient.exe.zip");
                      t.writeSettingsForWebServer();
                  },
                  "Błąd pobrania pliku KLIENT.EXE",
                  {"Na serwerze nie ma qv_1/klient.exe.zip", "HTTP 404"}}),
    [](const ::testing::TestParamInfo<CauseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::e2e
