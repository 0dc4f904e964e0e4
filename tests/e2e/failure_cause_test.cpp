// The user's mistakes, tried through the real program against the real
// server: each failure box keeps its text and is followed by the cause on a
// "detail:" line (the first failure of the run, not its follow-on), and the
// password shows up nowhere.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "e2e_fixture.h"

namespace updater::e2e {
namespace {

using ::testing::HasSubstr;

constexpr const char* kWrongPassword = "Zle-Haslo-Uzytkownika-77";
const std::string kTitle = "Aktualizacja oprogramowania";

struct CauseCase {
    const char* name;
    // What the test sets up; returns false to skip (with `why`).
    std::function<bool(UpdaterE2eTest&, std::string& why)> arrange;
    std::function<std::string(const UpdaterE2eTest&)> box;  // the box's text as it stands in the JSON line
    const char* gist;                                         // a word the detail line must hold
};

std::ostream& operator<<(std::ostream& out, const CauseCase& c) { return out << c.name; }

std::string missingManifest(const UpdaterE2eTest& t)
{
    return "Aktualizacja niemożliwa, brak pliku\\r\\n" + t.program_ + "/upd/info.dat";
}

std::string noHost(const UpdaterE2eTest&) { return "Brak połączenie z komputerem hosta"; }

void settingsFor(UpdaterE2eTest& t, const std::string& host, int port, const std::string& password,
                 const std::string& more = "")
{
    t.writeSettings("[connection]\nhost = " + host + "\nport = " + std::to_string(port) +
                    "\nuser = Skarvel\npassword = " + password + "\ntimeout = 2\n" + more);
}

class FailureCause : public UpdaterE2eTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(FailureCause, TheBoxKeepsItsTextAndTheDetailLineGivesTheRealCause)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    std::string why;
    if (!GetParam().arrange(*this, why))
        GTEST_SKIP() << why;

    const auto started = std::chrono::steady_clock::now();
    const ProcessOutcome outcome = runUpdater({"--unattended"});
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, boxLine("error", kTitle, GetParam().box(*this)) + "\n");
    const auto details = linesStartingWith(outcome.err, "detail: ");
    ASSERT_EQ(details.size(), 1u) << outcome.err;
    EXPECT_THAT(details[0], HasSubstr(GetParam().gist));
    const std::string log = readProgramFile("updater.log");
    for (const std::string* text : {&outcome.out, &outcome.err, &log})
        EXPECT_EQ(text->find(kWrongPassword), std::string::npos) << "the password shows";
    // A server that never answers is waited for once: the 2 s time-out, not twice.
    EXPECT_LT(took, std::chrono::milliseconds(3800)) << "the run took as long as two time-outs";
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, FailureCause,
    ::testing::Values(
        CauseCase{"WrongPassword",
                  [](UpdaterE2eTest& t, std::string&) {
                      t.startServer();
                      settingsFor(t, "127.0.0.1", t.server_->port(), kWrongPassword);
                      return true;
                  },
                  missingManifest, "530"},
        CauseCase{"TlsRequiredOnAPlainServer",
                  [](UpdaterE2eTest& t, std::string&) {
                      t.startServer();
                      settingsFor(t, "127.0.0.1", t.server_->port(), UpdaterE2eTest::kPassword, "tls = require\n");
                      return true;
                  },
                  missingManifest, "TLS"},
        CauseCase{"ASilentServer",
                  [](UpdaterE2eTest& t, std::string&) {
                      testing::FtpServerOptions silent;
                      silent.silent = true;
                      t.startServer(silent);
                      settingsFor(t, "127.0.0.1", t.server_->port(), UpdaterE2eTest::kPassword);
                      return true;
                  },
                  missingManifest, "odpowiada"},
        CauseCase{"AReadOnlyProgramFolder",
                  [](UpdaterE2eTest& t, std::string& why) {
                      t.startServer();
                      t.publishRelease();
                      t.writeSettingsForServer();
                      // A folder the updater ran in before, made read-only for
                      // real (not even root may add to it).
                      t.writeProgramFile("updater.lock", "");
                      why = "the immutable attribute (chattr +i) is not allowed here";
                      return t.makeImmutable(".");
                  },
                  missingManifest, "uprawnień"},
        CauseCase{"ARefusedPort",
                  [](UpdaterE2eTest& t, std::string&) {
                      settingsFor(t, "127.0.0.1", testing::closedLoopbackPort(), kWrongPassword);
                      return true;
                  },
                  noHost, "odrzucone"},
        CauseCase{"AnUnknownHost",
                  [](UpdaterE2eTest& t, std::string&) {
                      settingsFor(t, "serwer-ktorego-nie-ma.invalid", 21, kWrongPassword);
                      return true;
                  },
                  noHost, "Nie znaleziono serwera"}),
    [](const ::testing::TestParamInfo<CauseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::e2e
