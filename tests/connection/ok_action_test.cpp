#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "connection_fakes.h"
#include "ftp_server_fixture.h"
#include "ftp_transfer_control.h"
#include "ok_action.h"
#include "loop_wait.h"
#include "state_display.h"
#include "transfer_wait_loop.h"

namespace updater::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

ConnectionSettings someSettings()
{
    ConnectionSettings settings;
    settings.host = "ftp.example.com";
    settings.port = 2121;
    settings.user = "Skarvel";
    settings.password = "pw";
    settings.tls = TlsMode::Require;
    settings.caFile = "/etc/ca.pem";
    settings.timeoutSeconds = 9;
    return settings;
}

class OkActionTest : public ::testing::Test {
protected:
    OkAction action(std::function<void()> updateRun = {})
    {
        if (!updateRun)
            updateRun = [this] { log_.push_back("update run"); };
        return OkAction(window_, window_, wait_, control_, control_, someSettings(), cause_, updateRun);
    }

    CallLog log_;
    FakeWindow window_{log_};
    FakeControl control_{log_};
    FakeWait wait_{log_};
    FailureCause cause_;
};

TEST_F(OkActionTest, RunsItsStepsInOrder)
{
    action().run();
    EXPECT_THAT(log_, ElementsAre("progress Wyszukiwanie serwera...", "ok disabled", "timer on", "interval 5",
                                  "clear done", "timeout 0", "host ftp.example.com", "user Skarvel", "password pw",
                                  "port 2121", "tls 2", "cafile /etc/ca.pem", "timeout 9", "list qv_1/",
                                  "wait", "progress Gotowy do pobrania plików.", "update run"));
}

TEST_F(OkActionTest, HandsTheSchemeTheServersFolderAndTheProxyToTheControlBeforeTheProbe)
{
    ConnectionSettings settings = someSettings();
    settings.scheme = Scheme::Https;
    settings.path = "/pub/aktualizacje/";
    settings.proxy = parseProxy("socks5h://jan:tajne@proxy.firma.pl:1080");
    OkAction(window_, window_, wait_, control_, control_, settings, cause_, [] {}).run();
    EXPECT_EQ(control_.scheme_, Scheme::Https);
    EXPECT_EQ(control_.remoteFolder_, "/pub/aktualizacje/");
    EXPECT_EQ(control_.proxy_, settings.proxy);
}

enum class FailAt { Execute, Wait, UpdateRun };

struct FailureCase {
    const char* name;
    FailAt at;
    ErrorNumber number;  // Overflow stands for an exception that is no RunError
    const char* box;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c)
{
    return out << c.name;
}

class Failures : public OkActionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, AreReportedThenTheTransferIsCancelledAndTheWindowClosed)
{
    const FailureCase& c = GetParam();
    const auto fail = [&c] {
        if (c.number == ErrorNumber::Overflow)
            throw std::runtime_error("brak pamięci");
        throw RunError(c.number);
    };
    if (c.at == FailAt::Execute)
        control_.executeFails = RunError(c.number);
    if (c.at == FailAt::Wait)
        wait_.onWait = fail;
    action([&] {
        log_.push_back("update run");
        if (c.at == FailAt::UpdateRun)
            fail();
    }).run();

    ASSERT_GE(log_.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(log_.end() - 3, log_.end()), ElementsAre(c.box, "cancel", "close"));
    if (c.at == FailAt::UpdateRun)
        EXPECT_THAT(log_, Contains("update run"));
    else
        EXPECT_THAT(log_, Not(Contains("update run"))) << "a failure before the update run skips it";
}

INSTANTIATE_TEST_SUITE_P(
    OkAction, Failures,
    ::testing::Values(
        FailureCase{"UnreachableServer", FailAt::Execute, ErrorNumber::ServerUnreachable,
                    "box error [Aktualizacja oprogramowania] Brak połączenie z komputerem hosta"},
        FailureCase{"StillExecuting", FailAt::Execute, ErrorNumber::StillExecuting,
                    "box error [Błąd] Poprzednie polecenie jest jeszcze wykonywane"},
        FailureCase{"ErrorInTheWait", FailAt::Wait, ErrorNumber::TransferFailed, "box error [Błąd] Błąd transferu"},
        FailureCase{"ErrorFromTheUpdateRun", FailAt::UpdateRun, ErrorNumber::FileNotFound,
                    "box error [Błąd] Nie znaleziono pliku"},
        FailureCase{"UnreachableFromTheUpdateRun", FailAt::UpdateRun, ErrorNumber::ServerUnreachable,
                    "box error [Aktualizacja oprogramowania] Brak połączenie z komputerem hosta"},
        FailureCase{"OtherException", FailAt::UpdateRun, ErrorNumber::Overflow, "box error [Błąd] brak pamięci"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(OkActionTest, AWindowGoneDuringTheProbeEndsTheActionSilently)
{
    wait_.onWait = [] { throw WindowGone{}; };
    action().run();
    EXPECT_EQ(log_.back(), "wait");
}

TEST_F(OkActionTest, AWindowGoneInsideTheUpdateRunEndsTheActionSilently)
{
    action([this] {
        log_.push_back("update run");
        throw WindowGone{};
    }).run();
    EXPECT_EQ(log_.back(), "update run");
}

TEST_F(OkActionTest, AWindowGoneWhileTheBoxIsOpenSkipsTheRest)
{
    control_.executeFails = RunError(ErrorNumber::ServerUnreachable);
    window_.boxThrowsWindowGone = true;
    action().run();
    EXPECT_THAT(log_.back(), HasSubstr("Brak połączenie z komputerem hosta"));
}

// The action with the real control, wait and state display.
class OkActionOnServer : public ::testing::Test {
protected:
    OkActionOnServer()
    {
        window_.onEvents = [] { testLoop().processEvents(std::chrono::milliseconds(0)); };
        displayWatch_ = control_.onStateChanged([this](int state) { display_.onStateChanged(state); });
    }

    void run(const ConnectionSettings& settings)
    {
        OkAction(window_, window_, wait_, control_, control_, settings, cause_, [this] {
            log_.push_back("update run");
        }).run();
    }

    ConnectionSettings settingsFor(const FtpServerFixture& server, int timeout = 5)
    {
        ConnectionSettings settings;
        settings.host = server.host();
        settings.port = server.port();
        settings.user = server.user();
        settings.password = server.password();
        settings.tls = TlsMode::Try;
        settings.timeoutSeconds = timeout;
        return settings;
    }

    void expectNoPasswordIn(const std::string& password) const
    {
        for (const std::string& line : log_)
            EXPECT_THAT(line, Not(HasSubstr(password)));
    }

    CallLog log_;
    FakeWindow window_{log_};
    FtpTransferControl control_{testLoop()};
    TransferWaitLoop wait_{control_, testLoop()};
    StateDisplay display_{control_, window_, window_};
    FailureCause cause_;
    FtpTransferControl::StateListeners::Subscription displayWatch_;
};

TEST_F(OkActionOnServer, ProbesTheFolderThenStartsTheUpdateRun)
{
    FtpServerFixture server;
    server.putFile("qv_1/info.dat", "x");
    run(settingsFor(server));

    EXPECT_THAT(log_, Contains("update run"));
    EXPECT_THAT(window_.statusLines, ElementsAre("Szukam Hosta", "Host znaleziony", "Nawiązuje połączenie",
                                                 "Połączenie nawiązano", "Wysyłam żądanie", "Żądanie wysłano",
                                                 "Otrzymuję odpowiedz", "Odpowiedz otrzymana", "Odpowiedz kompletna"));
    EXPECT_EQ(control_.getChunk(1000000, 0), "") << "the listing was drained";
    EXPECT_EQ(control_.requestTimeout(), 5);
    expectNoPasswordIn(server.password());
}

TEST_F(OkActionOnServer, AnUnreachableServerShowsTheHostBoxAndClosesTheWindow)
{
    ConnectionSettings settings;
    settings.host = "127.0.0.1";
    settings.port = closedLoopbackPort();
    settings.password = "Tajne-hasło-31";
    run(settings);

    EXPECT_THAT(log_, Contains("box error [Aktualizacja oprogramowania] Brak połączenie z komputerem hosta"));
    EXPECT_EQ(log_.back(), "close");
    EXPECT_THAT(log_, Not(Contains("update run")));
    EXPECT_FALSE(control_.stillExecuting());
    waitUntil([] { return false; }, 50);
    expectNoPasswordIn(settings.password);
}

TEST_F(OkActionOnServer, AProbeThatTimesOutStillLeadsToTheUpdateRun)
{
    FtpServerOptions options;
    options.silent = true;
    FtpServerFixture server(options);
    run(settingsFor(server, 1));

    EXPECT_THAT(log_, Contains("update run"));
    EXPECT_THAT(window_.statusLines.back(), HasSubstr("Błąd - 28:"));
}

TEST_F(OkActionOnServer, AWrongPasswordShowsTheServersReplyButNeverThePassword)
{
    FtpServerFixture server;
    ConnectionSettings settings = settingsFor(server);
    settings.password = "Złe-Hasło-Podane-77";
    run(settings);

    EXPECT_THAT(log_, Contains("update run"));
    EXPECT_THAT(window_.statusLines.back(), HasSubstr("Błąd - 530:"));
    expectNoPasswordIn(settings.password);
}

TEST_F(OkActionOnServer, ClosingTheWindowDuringABusyProbeEndsTheActionWithNoFurtherStep)
{
    FtpServerOptions options;
    options.throttleBytesPerSecond = 16 * 1024;
    FtpServerFixture server(options);
    for (int i = 0; i < 1500; ++i)
        server.putFile("qv_1/plik-o-dlugiej-nazwie-numer-" + std::to_string(i) + ".zip", "");

    // The cancel button, then the window's unload, once data flows.
    const auto cancelWatch = control_.onStateChanged([this](int state) {
        if (state != 7)
            return;
        window_.setProgressLine("Rozłączanie...");
        wait_.setTimerInterval(0);
        control_.cancel();
        window_.closeWindow();
        control_.cancel();
        wait_.windowGone();
    });
    run(settingsFor(server));

    EXPECT_EQ(log_.back(), "close");
    EXPECT_THAT(log_, Not(Contains("update run")));
    EXPECT_THAT(log_, Not(Contains("progress Gotowy do pobrania plików.")));
    EXPECT_FALSE(control_.stillExecuting());
}

}  // namespace
}  // namespace updater::testing
