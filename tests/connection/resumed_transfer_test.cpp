// GETs into kept parts against the real FTP server: a data connection closed
// halfway is continued within the command, a command that gives up keeps
// its part, and a later control continues it. (On Windows under wine too:
// the part's file calls are the Win32 ones.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "transfer_fixture.h"

namespace updater::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;
using ::testing::SizeIs;

class ResumedTransfer : public TransferFixture {
protected:
    static constexpr std::size_t kSize = 3 * 1024 * 1024;

    void serveCut(long long cutAt, int cutTimes)
    {
        FtpServerOptions options;
        options.cutAt = cutAt;
        options.cutReply = 426;
        options.cutTimes = cutTimes;
        startServer(options);
        server_->putFile("qv_1/duzy.zip", randomBytes(kSize));
    }

    void keepParts(FtpTransferControl& control) const
    {
        control.keepPartsIn(partFolder_, {ResumableFile{"qv_1/duzy.zip", -1, ""}});
    }

    std::vector<std::string> partFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(test::fsPath(partFolder_), error))
            names.push_back(test::utf8Path(entry.path().filename()));
        return names;
    }

    // A second control on the same server, as the next run would make it.
    std::unique_ptr<FtpTransferControl> nextControl() const
    {
        auto next = std::make_unique<FtpTransferControl>(testLoop());
        next->setRemoteHost(server_->host());
        next->setRemotePort(server_->port());
        next->setUserName(server_->user());
        next->setPassword(server_->password());
        next->setRequestTimeout(5);
        keepParts(*next);
        return next;
    }

    // Downloads the file whole with `control` and checks what the server
    // sent last: the rest from `from` on.
    void expectContinuedFrom(FtpTransferControl& control, long long from)
    {
        control.download("qv_1/duzy.zip", target_);
        ASSERT_TRUE(waitUntil([&] { return !control.stillExecuting(); }));
        EXPECT_EQ(readFile(target_), randomBytes(kSize));
        const std::vector<FtpFileSent> sent = server_->filesSent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().restAt, from) << "the next control began elsewhere";
        EXPECT_TRUE(sent.back().complete);
        control.cancel();  // as the downloads end
        EXPECT_FALSE(fs::exists(test::fsPath(partFolder_))) << "the part folder stayed";
    }

    std::string partFolder_ = local_ + "/.partial";
    std::string target_ = local_ + "/duzy.zip";
};

TEST_F(ResumedTransfer, ADataConnectionClosedHalfwayIsContinuedWithinTheCommand)
{
    serveCut(kSize / 2, 1);
    keepParts(control_);

    const std::vector<int> states = run(getCommand("qv_1/duzy.zip", target_));

    EXPECT_EQ(states.back(), 12) << control_.responseInfo();
    EXPECT_EQ(readFile(target_), randomBytes(kSize));
    const std::vector<FtpFileSent> sent = server_->filesSent();
    ASSERT_THAT(sent, SizeIs(2));
    EXPECT_EQ(sent[1].restAt, sent[0].bytes) << "the second fetch goes on where the first stopped";
    control_.cancel();  // as the downloads end
    EXPECT_FALSE(fs::exists(test::fsPath(partFolder_))) << "the part folder stayed";
}

TEST_F(ResumedTransfer, ACommandThatGivesUpKeepsItsPartForTheNextControl)
{
    serveCut(kSize / 8, 1 + FtpTransferControl::kPartRetries);
    keepParts(control_);

    EXPECT_EQ(run(getCommand("qv_1/duzy.zip", target_)).back(), 11);
    EXPECT_THAT(server_->filesSent(), SizeIs(1 + FtpTransferControl::kPartRetries));
    EXPECT_FALSE(fs::exists(test::fsPath(target_)));
    EXPECT_THAT(partFiles(), SizeIs(2)) << "the part and its record";

    expectContinuedFrom(*nextControl(), 4 * static_cast<long long>(kSize / 8));
}

// How a GET is stopped halfway: Anuluj (cancel) or the control's end.
enum class Stop { Cancel, ControlGone };

std::ostream& operator<<(std::ostream& out, Stop stop)
{
    return out << (stop == Stop::Cancel ? "Cancel" : "ControlGone");
}

class StoppedTransfer : public ResumedTransfer, public ::testing::WithParamInterface<Stop> {};

TEST_P(StoppedTransfer, KeepsItsPartForTheNextControl)
{
    // The server sends twice its rate at once, then waits two seconds.
    FtpServerOptions options;
    options.throttleBytesPerSecond = kSize / 3;
    startServer(options);
    server_->putFile("qv_1/duzy.zip", randomBytes(kSize));
    auto first = nextControl();
    first->download("qv_1/duzy.zip", target_);
    ASSERT_TRUE(waitUntil([&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(test::fsPath(partFolder_), error))
            if (entry.path().extension() == ".part" && entry.file_size(error) >= kSize / 2)
                return true;
        return false;
    })) << "half the file never arrived";

    if (GetParam() == Stop::Cancel)
        first->cancel();
    else
        first.reset();

    EXPECT_THAT(partFiles(), SizeIs(2)) << "the part and its record";
    std::uintmax_t kept = 0;
    for (const auto& entry : fs::directory_iterator(test::fsPath(partFolder_)))
        if (entry.path().extension() == ".part")
            kept = entry.file_size();
    EXPECT_GE(kept, kSize / 2);
    expectContinuedFrom(*nextControl(), static_cast<long long>(kept));
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedTransfer, ::testing::Values(Stop::Cancel, Stop::ControlGone),
                         [](const auto& info) { return info.param == Stop::Cancel ? "Cancel" : "ControlGone"; });

// The requests that went out for one file: those after the previous command's
// transfer (LIST or RETR) up to its own RETR.
std::vector<std::string> requestsFor(const std::vector<std::string>& commands, const std::string& name)
{
    std::vector<std::string> requests;
    for (const std::string& command : commands) {
        const std::string verb = command.substr(0, command.find(' '));
        if (command == "RETR " + name)
            return requests;
        if (verb == "LIST" || verb == "RETR")
            requests.clear();
        else
            requests.push_back(verb);
    }
    return {};
}

// Two requests per file count when files are many and small: a file that
// the folder's listing shows small goes without SIZE and MDTM (the listing
// gives its size); a large one, or one no listing showed, keeps both.
TEST_F(ResumedTransfer, AFileTheListingShowsSmallIsFetchedWithoutSizeAndTime)
{
    startServer();
    const std::string small = randomBytes(1024 * 1024);
    server_->putFile("qv_1/maly.zip", small);
    server_->putFile("qv_1/duzy.zip", randomBytes(kSize));
    control_.keepPartsIn(partFolder_, {ResumableFile{"qv_1/maly.zip", -1, ""}, ResumableFile{"qv_1/duzy.zip", -1, ""},
                                       ResumableFile{"qv_1/pozny.zip", -1, ""}});
    EXPECT_EQ(run("DIR qv_1/").back(), 12);
    // Put there after the listing: nothing tells its size.
    server_->putFile("qv_1/pozny.zip", small);

    std::vector<std::int64_t> totals;
    const auto subscription = control_.onProgress([&](std::int64_t, std::int64_t total) { totals.push_back(total); });
    EXPECT_EQ(run(getCommand("qv_1/maly.zip", local_ + "/maly.zip")).back(), 12) << control_.responseInfo();
    EXPECT_EQ(readFile(local_ + "/maly.zip"), small);
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.back(), static_cast<std::int64_t>(small.size())) << "the listing's size stands for SIZE";
    EXPECT_EQ(run(getCommand("qv_1/duzy.zip", target_)).back(), 12) << control_.responseInfo();
    EXPECT_EQ(run(getCommand("qv_1/pozny.zip", local_ + "/pozny.zip")).back(), 12) << control_.responseInfo();

    const std::vector<std::string> commands = server_->commandsReceived();
    EXPECT_THAT(requestsFor(commands, "maly.zip"), ::testing::AllOf(Not(Contains("SIZE")), Not(Contains("MDTM"))));
    EXPECT_THAT(requestsFor(commands, "duzy.zip"), ::testing::AllOf(Contains("SIZE"), Contains("MDTM")));
    EXPECT_THAT(requestsFor(commands, "pozny.zip"), ::testing::AllOf(Contains("SIZE"), Contains("MDTM")));
}

// Cut off with a 426, or with a 226 as if the file were whole: without SIZE
// only the listed size tells the second from the file's end.
class SmallFileCutOff : public ResumedTransfer, public ::testing::WithParamInterface<int> {};

TEST_P(SmallFileCutOff, FailsAndKeepsNoPart)
{
    FtpServerOptions options;
    options.cutAt = 2048;
    options.cutReply = GetParam();
    options.cutTimes = 100;
    startServer(options);
    server_->putFile("qv_1/maly.zip", randomBytes(4096));
    control_.keepPartsIn(partFolder_, {ResumableFile{"qv_1/maly.zip", -1, ""}});
    run("DIR qv_1/");

    EXPECT_EQ(run(getCommand("qv_1/maly.zip", local_ + "/maly.zip")).back(), 11);
    // Each command is written down before the server answers it.
    EXPECT_THAT(server_->commandsReceived(), ::testing::Contains("RETR maly.zip").Times(1))
        << "nothing to continue: no second fetch";
    EXPECT_THAT(partFiles(), ::testing::IsEmpty());
    EXPECT_FALSE(fs::exists(test::fsPath(local_ + "/maly.zip")));
}

INSTANTIATE_TEST_SUITE_P(Replies, SmallFileCutOff, ::testing::Values(426, 226));

// A part kept while the file was large is of no use once the file is
// fetched in one go: it goes, with its record, and so does the folder.
TEST_F(ResumedTransfer, APartOfAFileNowSmallGoes)
{
    serveCut(kSize / 8, 1 + FtpTransferControl::kPartRetries);
    keepParts(control_);
    EXPECT_EQ(run(getCommand("qv_1/duzy.zip", target_)).back(), 11);
    ASSERT_THAT(partFiles(), SizeIs(2)) << "the part and its record";

    const std::string small = randomBytes(4096);
    server_->putFile("qv_1/duzy.zip", small);
    const std::unique_ptr<FtpTransferControl> next = nextControl();
    next->list("qv_1/");
    ASSERT_TRUE(waitUntil([&] { return !next->stillExecuting(); }));
    next->download("qv_1/duzy.zip", target_);
    ASSERT_TRUE(waitUntil([&] { return !next->stillExecuting(); }));
    EXPECT_EQ(readFile(target_), small);
    next->cancel();  // as the downloads end
    EXPECT_FALSE(fs::exists(test::fsPath(partFolder_))) << "the part folder stayed";
}

}  // namespace
}  // namespace updater::testing
