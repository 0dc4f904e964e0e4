/*
 * Runs the real control against a local FTP server and checks the states it reports, the files it
 * stores and the errors it raises. A command passes through numbered states and ends in 12 on
 * success, 11 on failure or 10 after a cancel; state 7 is the one in which data flows. Failures
 * take two ways: a malformed command, a busy control or an unreachable server makes execute throw,
 * while later trouble shows as state 11 with a code and a text. The throttled tests slow the
 * server down so that a transfer is surely still running when they act on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "run_error.h"
#include "shown_path.h"
#include "transfer_fixture.h"

namespace updater::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST_F(PlainServer, ListsAFolderAndHandsTheListingOutInPieces)
{
    // The full sequence of a first command. States 1 to 4 belong to connecting and are missing
    // when a later command reuses the connection, as KeepsTheLoginAcrossCommands shows.
    EXPECT_THAT(run("DIR qv_1/"), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 12));
    const std::string listing = drain(7);
    EXPECT_THAT(listing, HasSubstr("info.dat"));
    EXPECT_THAT(listing, HasSubstr("klient.exe.zip"));
    EXPECT_EQ(control_.getChunk(1000000, 0), "") << "the listing is handed out once";
}

TEST_F(PlainServer, StoresSmallAndMultiMegabyteFiles)
{
    // The 13 extra bytes make 6291469, no multiple of a usual buffer size, so a lost or doubled
    // last partial block would show.
    const std::string big = randomBytes(6 * 1024 * 1024 + 13);
    server_->putFile("qv_1/big.bin.zip", big);

    EXPECT_EQ(run(getCommand("qv_1/info.dat", local_ + "/info.dat")).back(), 12);
    EXPECT_EQ(readFile(local_ + "/info.dat"), "KLIENT.EXE|6.1.0.25|2024-01-01|123\r\n");
    EXPECT_EQ(run(getCommand("qv_1/big.bin.zip", local_ + "/big.bin.zip")).back(), 12);
    // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of random bytes
    // on a mismatch.
    EXPECT_TRUE(readFile(local_ + "/big.bin.zip") == big) << "the multi-megabyte file differs";
    EXPECT_EQ(control_.getChunk(1000000, 0), "") << "a GET's data never goes through GetChunk";
    // The exact set of entries also proves that no temporary file stays next to the finished ones.
    EXPECT_THAT(localEntries(), ::testing::UnorderedElementsAre("info.dat", "big.bin.zip"));
}

TEST_F(PlainServer, ReplacesAnExistingFileUnderItsOwnName)
{
    std::filesystem::create_directory(local_ + "/Prog");
    // The unnamed stream is closed at the end of this statement, so the old file is complete on
    // disk before the GET replaces it.
    std::ofstream(local_ + "/Prog/INFO.DAT") << "old";
    control_.setProgramFolder(local_ + "/Prog");
    // The request spells folder and file in lower case. The control has to find Prog/INFO.DAT
    // below the program folder and write there; on a file system that tells case apart, a literal
    // reading would miss the folder.
    EXPECT_EQ(run("get qv_1/info.dat \"" + local_ + "/prog/info.dat\"").back(), 12);
    EXPECT_EQ(readFile(local_ + "/Prog/INFO.DAT"), "KLIENT.EXE|6.1.0.25|2024-01-01|123\r\n");
    EXPECT_THAT(localEntries(), Not(Contains("prog")));
}

TEST_F(PlainServer, AMissingRemoteFileEndsInTheErrorStateAndStoresNothing)
{
    // The server refuses with 550, its reply for a file it cannot deliver. The empty folder
    // afterwards shows that the target is not left behind, not even with zero bytes.
    EXPECT_EQ(run(getCommand("qv_1/brak.zip", local_ + "/brak.zip")).back(), 11);
    EXPECT_EQ(control_.responseCode(), 550);
    EXPECT_THAT(control_.responseInfo(), Not(IsEmpty()));
    EXPECT_THAT(localEntries(), IsEmpty()) << "neither the file nor a temporary one may stay";
}

TEST_F(PlainServer, AGetIntoAMissingFolderFailsAndCreatesNothing)
{
    EXPECT_EQ(run(getCommand("qv_1/info.dat", local_ + "/upd/info.dat")).back(), 11);
    // The text has to name the missing folder itself, and the control must not create it to make
    // the GET succeed.
    EXPECT_THAT(control_.responseInfo(), HasSubstr(test::shownPath(local_ + "/upd")));
    EXPECT_THAT(localEntries(), IsEmpty());
}

TEST_F(PlainServer, KeepsTheLoginAcrossCommands)
{
    run("DIR qv_1/");
    EXPECT_THAT(run(getCommand("qv_1/info.dat", local_ + "/info.dat")), ElementsAre(5, 6, 7, 8, 12));
    // A GET that fails between two good commands must not cost the connection: four commands, one
    // login.
    run(getCommand("qv_1/brak.zip", local_ + "/brak.zip"));
    run("DIR qv_1/");
    EXPECT_EQ(server_->loginCount(), 1);
}

TEST_F(PlainServer, RefusesACommandWhileOneRuns)
{
    // Four megabytes keep the first command busy long enough for the second call to meet it still
    // running.
    server_->putFile("qv_1/big.bin.zip", randomBytes(4 * 1024 * 1024));
    control_.execute("", getCommand("qv_1/big.bin.zip", local_ + "/big.bin.zip"));
    ASSERT_TRUE(control_.stillExecuting());
    try {
        control_.execute("", "DIR qv_1/");
        FAIL() << "a second command was accepted";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::StillExecuting);
    }
    EXPECT_TRUE(waitUntil([this] { return ended(); }));
    EXPECT_EQ(states_.back(), 12) << "the first command goes on";
}

TEST_F(PlainServer, RefusesTextsThatAreNoCommand)
{
    // An unknown verb, a raw FTP command and a GET without a local path. Each is refused in the
    // call itself, so the control must be idle right afterwards.
    for (const char* text : {"PUT a \"b\"", "DELE qv_1/info.dat", "GET qv_1/info.dat"}) {
        try {
            control_.execute("", text);
            FAIL() << "accepted " << text;
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::TransferFailed) << text;
        }
        EXPECT_FALSE(control_.stillExecuting());
    }
    // The command is valid here; it is the first argument that must be empty.
    EXPECT_THROW(control_.execute("ftp://elsewhere/", "DIR qv_1/"), RunError);
}

TEST_F(PlainServer, AWrongPasswordEndsInTheErrorStateWithoutShowingIt)
{
    // The expected 530 is the server's refusal of the login. Unlike an unreachable server, it does
    // not make execute throw, since the connection itself was made.
    const std::string secret = "Sekretne-Hasło-991";
    control_.setPassword(secret);
    EXPECT_EQ(run("DIR qv_1/").back(), 11);
    EXPECT_EQ(control_.responseCode(), 530);
    EXPECT_THAT(control_.responseInfo(), Not(HasSubstr(secret)));
}

TEST_F(PlainServer, CancelWhenIdleIsHarmless)
{
    control_.cancel();
    EXPECT_FALSE(control_.stillExecuting());
    EXPECT_EQ(run("DIR qv_1/").back(), 12);
    control_.cancel();
    EXPECT_TRUE(waitUntil([] { return true; }, 0));
    EXPECT_EQ(states_.back(), 12) << "a cancel after the end reports nothing";
}

struct UnreachableCase {
    const char* name;
    const char* what;  // how the failure reads when the call succeeds instead
    const char* host;
    bool closedPort;   // a loopback port nobody listens on; else the default port
};

std::ostream& operator<<(std::ostream& out, const UnreachableCase& c)
{
    return out << c.name;
}

// Not built on the transfer fixture: no server is wanted, and each row makes a control of its own
// on the shared test loop.
class UnreachableServer : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableServer, FailsTheCallItselfWithError35754)
{
    const UnreachableCase& c = GetParam();
    FtpTransferControl control(testLoop());
    control.setRemoteHost(c.host);
    if (c.closedPort)
        control.setRemotePort(closedLoopbackPort());
    control.setRequestTimeout(5);
    try {
        // execute does not return before the connection has failed, so the error comes out of the
        // call instead of as state 11.
        control.execute("", "DIR qv_1/");
        FAIL() << c.what << " did not fail the call";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::ServerUnreachable);
    }
    EXPECT_FALSE(control.stillExecuting());
}

// The top-level name .invalid is reserved and never resolves, so the second row fails at the name
// look-up and needs no port.
INSTANTIATE_TEST_SUITE_P(
    Connect, UnreachableServer,
    ::testing::Values(UnreachableCase{"RefusedConnection", "a refused connection", "127.0.0.1", true},
                      UnreachableCase{"UnknownHost", "an unknown host", "no-such-host.invalid", false}),
    [](const ::testing::TestParamInfo<UnreachableCase>& info) { return std::string(info.param.name); });

class SilentServer : public TransferFixture {};

TEST_F(SilentServer, TimesOutInTheErrorState)
{
    FtpServerOptions options;
    options.silent = true;
    startServer(options);
    control_.setRequestTimeout(1);
    const std::vector<int> states = run("DIR qv_1/");
    // The connection is made, as state 3 shows, but the sequence breaks off before 4 because no
    // answer comes. With no reply code from the server, the response code is curl's own result
    // number.
    EXPECT_THAT(states, ElementsAre(1, 2, 3, 11));
    EXPECT_EQ(control_.responseCode(), CURLE_OPERATION_TIMEDOUT);
    EXPECT_THAT(control_.responseInfo(), Not(IsEmpty()));
}

class ThrottledServer : public TransferFixture {};

TEST_F(ThrottledServer, CancelStopsALargeGetAtOnceAndLeavesNothing)
{
    FtpServerOptions options;
    // 8 MiB at 256 KiB a second would take 32 seconds, so the cancel below cannot come after the
    // end.
    options.throttleBytesPerSecond = 256 * 1024;
    startServer(options);
    server_->putFile("qv_1/big.bin.zip", randomBytes(8 * 1024 * 1024));

    control_.execute("", getCommand("qv_1/big.bin.zip", local_ + "/big.bin.zip"));
    // Waits for the data state, so that a partly written file may already exist when the cancel
    // comes.
    ASSERT_TRUE(waitUntil([this] { return !states_.empty() && states_.back() == 7; }));
    control_.cancel();
    // Both checks come before any further waiting: when cancel returns, the control is idle and
    // the file is gone. States 9 and 10 may arrive only later.
    EXPECT_FALSE(control_.stillExecuting());
    EXPECT_THAT(localEntries(), IsEmpty()) << "neither the file nor a temporary one may stay";
    EXPECT_TRUE(waitUntil([this] { return states_.back() == 10; }));
    EXPECT_THAT(states_, ElementsAre(1, 2, 3, 4, 5, 6, 7, 9, 10));

    // The next command connects anew.
    EXPECT_EQ(run("DIR qv_1/").back(), 12);
    // A cancelled transfer gives up its connection, hence the second login.
    EXPECT_EQ(server_->loginCount(), 2);
}

// The progress reports of a control, as a receiver sees them.
class ProgressRecorder {
public:
    struct Report {
        std::int64_t received;
        std::int64_t total;
        bool onControlsThread;
        std::size_t statesBefore;  // how many states had come by then
    };

    // The callback keeps this and a reference to states, so the recorder must stay where it was
    // built and states must outlive it. It has to be built on the control's thread, because that
    // is the thread id it compares with.
    ProgressRecorder(FtpTransferControl& control, const std::vector<int>& states)
        : subscription_(control.onProgress([this, &states](std::int64_t received, std::int64_t total) {
              reports.push_back({received, total, std::this_thread::get_id() == controlsThread_, states.size()});
          }))
    {
    }

    std::vector<Report> reports;

private:
    std::thread::id controlsThread_ = std::this_thread::get_id();
    // Declared last so that it is initialised after the members its callback uses and destroyed
    // before them.
    FtpTransferControl::ProgressListeners::Subscription subscription_;
};

// The server sends its data in bursts a second or two apart.
TEST_F(ThrottledServer, AGetReportsItsProgressOnTheControlsThreadAndOnceAtItsEnd)
{
    FtpServerOptions options;
    options.throttleBytesPerSecond = 64 * 1024;
    startServer(options);
    // 196708 bytes at 64 KiB a second take about three seconds, time enough for reports before the
    // final one.
    const std::int64_t size = 192 * 1024 + 100;
    server_->putFile("qv_1/plik.zip", randomBytes(static_cast<std::size_t>(size)));
    const ProgressRecorder recorder(control_, states_);
    const auto& reports = recorder.reports;

    const std::vector<int> states = run(getCommand("qv_1/plik.zip", local_ + "/plik.zip"));

    ASSERT_EQ(states.back(), 12);
    ASSERT_GE(reports.size(), 2u) << "no report while the data came";
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_TRUE(reports[i].onControlsThread);
        EXPECT_EQ(reports[i].total, size) << "the size the server announced";
        if (i > 0) {
            // Strictly greater: a repeated amount fails too, so the final report must not double
            // the one before it.
            EXPECT_GT(reports[i].received, reports[i - 1].received);
        }
    }
    EXPECT_EQ(reports.back().received, size) << "the last report is the end";
    // Fewer states had come at the last report than in the whole run, so a receiver knows the full
    // size before it sees state 12.
    EXPECT_LT(reports.back().statesBefore, states.size()) << "the end came after the last state";
    EXPECT_EQ(control_.bytesReceived(), size);
    EXPECT_EQ(control_.bytesTotal(), size);

    const std::size_t afterGet = reports.size();
    EXPECT_EQ(run("DIR qv_1/").back(), 12);
    EXPECT_EQ(reports.size(), afterGet) << "a listing reports no progress";
}

// Data as fast as the loopback carries it: hundreds of writes, yet at most
// about ten reports a second.
TEST_F(PlainServer, AFastGetReportsItsProgressAtMostTenTimesASecond)
{
    const std::int64_t size = 48 * 1024 * 1024;
    server_->putFile("qv_1/duzy.zip", std::string(static_cast<std::size_t>(size), 'x'));
    const ProgressRecorder recorder(control_, states_);
    const auto& reports = recorder.reports;
    const auto start = std::chrono::steady_clock::now();

    ASSERT_EQ(run(getCommand("qv_1/duzy.zip", local_ + "/duzy.zip")).back(), 12);
    const std::int64_t took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    ASSERT_FALSE(reports.empty());
    // One report for each full 100 ms, plus two for the first and the final one: a transfer of 250
    // ms may report four times.
    EXPECT_LE(reports.size(), static_cast<std::size_t>(took / 100 + 2)) << "a transfer of " << took << " ms";
    EXPECT_EQ(reports.back().received, size);
}

TEST_F(ThrottledServer, ASlowTransferIsNoTimeOut)
{
    FtpServerOptions options;
    options.throttleBytesPerSecond = 64 * 1024;
    startServer(options);
    const std::string file = randomBytes(200 * 1024);
    server_->putFile("qv_1/slow.zip", file);
    // 200 KiB at 64 KiB a second take about three seconds, three times this limit. The GET can end
    // in 12 only if the limit does not apply to the whole length of a transfer whose data keeps
    // coming.
    control_.setRequestTimeout(1);
    EXPECT_EQ(run(getCommand("qv_1/slow.zip", local_ + "/slow.zip")).back(), 12)
        << control_.responseCode() << ":" << control_.responseInfo();
    EXPECT_TRUE(readFile(local_ + "/slow.zip") == file);
}

}  // namespace
}  // namespace updater::testing
