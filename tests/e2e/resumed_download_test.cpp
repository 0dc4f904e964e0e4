// Archive downloads broken by the network, by the real program against the
// real servers (FTP and HTTPS): a connection dropped halfway is continued
// within the run, a killed run's part by the next run, and a part that
// cannot be proved to belong to the file the server now has is never
// continued, nor kept once its file has left the release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "ed25519.h"
#include "publisher.h"
#include "random_bytes.h"
#include "release_signing.h"
#include "signature_verifier.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::SizeIs;

const std::string kCompletedLine =
    R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";
const std::string kArchive = "duzy.bin.zip";
const std::string kPartFolder = "upd/.partial";

enum class Transport { Ftp, Https };

// One fetch of the archive as the server saw it.
struct Fetch {
    long long bytes = 0;  // what it sent
    bool whole = false;   // from the file's first byte
    bool complete = false;
};

// A release whose one large file (random bytes, so its archive is as large)
// is new to the program folder.
class ResumedDownload : public UpdaterE2eTest {
protected:
    static constexpr std::size_t kBigSize = 3 * 1024 * 1024;

    void writeRelease()
    {
        makeProgramFolder();
        writeProgramClient({6, 1, 0, 25});
        writeReleaseClient({6, 1, 0, 26});
        writeReleaseFile("duzy.bin", test::randomBytes(kBigSize, 5));
    }

    // Serves the release, cutting each file once at `cutAt` (-1: never)
    // and sending at no more than `rate` bytes a second (0: at once).
    void serve(Transport transport, long long cutAt, long rate, int cutReply = 226, int cutTimes = 1)
    {
        transport_ = transport;
        if (transport == Transport::Ftp) {
            testing::FtpServerOptions options;
            options.cutAt = cutAt;
            options.cutReply = cutReply;
            options.cutTimes = cutTimes;
            options.throttleBytesPerSecond = rate;
            startServer(options);
            publishRelease();
            writeSettingsForServer();
        } else {
            testing::WebServerOptions options;
            options.cutAt = cutAt;
            options.throttleBytesPerSecond = rate;
            startWebServer(options);
            writeSettingsForWebServer();
        }
    }

    std::string servedHome() const { return transport_ == Transport::Ftp ? server_->home() : web_->home(); }

    // Publishes the release folder again over what is served.
    void republish() const
    {
        std::ostringstream log;
        updater::publishRelease(release_, servedHome(), log);
    }

    long long archiveSize() const
    {
        return static_cast<long long>(fs::file_size(test::fsPath(servedHome() + "/qv_1/" + kArchive)));
    }

    // Every fetch of the archive so far, in order.
    std::vector<Fetch> fetches() const
    {
        std::vector<Fetch> all;
        if (transport_ == Transport::Ftp) {
            for (const testing::FtpFileSent& file : server_->filesSent())
                if (file.path.ends_with("/" + kArchive))
                    all.push_back({file.bytes, file.restAt == 0, file.complete});
        } else {
            for (const testing::WebRequest& request : web_->requests())
                if (request.method == "GET" && request.path.ends_with("/" + kArchive))
                    all.push_back({request.bodyBytes, request.status == 200, !request.cut && !request.gone});
        }
        return all;
    }

    long long bytesFetched() const
    {
        long long sum = 0;
        for (const Fetch& fetch : fetches())
            sum += fetch.bytes;
        return sum;
    }

    // The kept part's record file (its one ".meta" file), when there is one.
    std::optional<std::string> recordFile() const
    {
        const fs::path folder = test::fsPath(program_ + "/" + kPartFolder);
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".meta")
                return test::utf8Path(entry.path());
        return std::nullopt;
    }

    // The value of one line of the kept part's record ("length", "started").
    long long recorded(const std::string& key) const
    {
        const std::optional<std::string> path = recordFile();
        if (!path)
            return -1;
        std::ifstream in(test::fsPath(*path));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + " ", 0) == 0)
                return std::stoll(line.substr(key.size() + 1));
        return -1;
    }

    // Starts a run and kills it (SIGKILL) once its record says that at
    // least a quarter of the archive is on disk; returns that length.
    long long killHalfway()
    {
        const long long quarter = archiveSize() / 4;
        const auto process = startUpdater({"--unattended"});
        long long length = -1;
        const auto atThird = [&](const std::string&, const std::string&) {
            length = recorded("length");
            return length >= quarter;
        };
        // The record is looked at every 20 ms, whether or not output comes.
        bool reached = false;
        for (const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
             !reached && std::chrono::steady_clock::now() < deadline;)
            reached = process->waitFor(atThird, std::chrono::milliseconds(20));
        process->sendSignal(SIGKILL);
        const ProcessOutcome outcome = process->finish(kRunLimit);
        EXPECT_TRUE(reached) << "the part never reached " << quarter << " bytes; standard error:\n" << outcome.err;
        EXPECT_EQ(outcome.signal, SIGKILL);
        EXPECT_THAT(filesBelow(kPartFolder), SizeIs(2)) << "the part and its record";
        return length;
    }

    // The run completed, installing the release, and left no part.
    void expectCompleted(const ProcessOutcome& outcome) const
    {
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
        EXPECT_EQ(outcome.out, kCompletedLine + "\n");
        EXPECT_TRUE(readProgramFile("duzy.bin") == readReleaseFile("duzy.bin")) << "duzy.bin differs from the release";
        EXPECT_THAT(filesBelow("upd"), IsEmpty());
        EXPECT_FALSE(fs::exists(test::fsPath(program_ + "/" + kPartFolder))) << "the part folder stayed";
    }

    Transport transport_ = Transport::Ftp;
};

// How the server breaks the first fetch of each file halfway.
struct DropCase {
    const char* name;
    Transport transport;
    int cutReply;  // FTP: the reply after the closed data connection
};

std::ostream& operator<<(std::ostream& out, const DropCase& c) { return out << c.name; }

class DroppedConnection : public ResumedDownload, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedConnection, IsContinuedWithinTheRunFetchingAboutOneArchive)
{
    writeRelease();
    serve(GetParam().transport, kBigSize / 2, 0, GetParam().cutReply);

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    expectCompleted(outcome);
    const std::vector<Fetch> all = fetches();
    const long long size = archiveSize();
    ASSERT_THAT(all, SizeIs(2)) << "a cut fetch, then the rest";
    EXPECT_LT(all[0].bytes, size);
    EXPECT_FALSE(all[1].whole) << "the second fetch began at the start again";
    EXPECT_TRUE(all[1].complete);
    EXPECT_GE(bytesFetched(), size);
    EXPECT_LE(bytesFetched(), size + size / 20) << "about one archive, not two";
    EXPECT_THAT(linesStartingWith(outcome.err, "detail: "), IsEmpty()) << "a resumed fetch is no failure";
}

INSTANTIATE_TEST_SUITE_P(Servers, DroppedConnection,
                         ::testing::Values(DropCase{"FtpDataClosedThenTransferComplete", Transport::Ftp, 226},
                                           DropCase{"FtpDataClosedThenTransferAborted", Transport::Ftp, 426},
                                           DropCase{"HttpsBodyCutWithoutTlsClose", Transport::Https, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every fetch cut again: the run gives up after three continued attempts
// with the usual box and one detail line, and keeps what arrived; the next
// run continues from there.
TEST_F(ResumedDownload, ARunThatGivesUpLeavesItsPartToTheNextRun)
{
    writeRelease();
    serve(Transport::Ftp, kBigSize / 8, 0, 426, 4);

    const ProcessOutcome first = runUpdater({"--unattended"});

    EXPECT_EQ(first.exitStatus, 1);
    EXPECT_EQ(first.out, boxLine("error", "Aktualizacja oprogramowania", "Błąd pobrania pliku DUZY.BIN") + "\n")
        << first.err;
    EXPECT_THAT(linesStartingWith(first.err, "detail: "), SizeIs(1)) << first.err;
    std::vector<Fetch> all = fetches();
    ASSERT_THAT(all, SizeIs(4)) << "the first fetch and three continued ones";
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_FALSE(all[i].whole) << "fetch " << i << " began at the start again";
    EXPECT_THAT(filesBelow(kPartFolder), SizeIs(2)) << "the part and its record";

    const ProcessOutcome next = runUpdater({"--unattended"});

    expectCompleted(next);
    all = fetches();
    ASSERT_THAT(all, SizeIs(5));
    EXPECT_FALSE(all.back().whole) << "the next run began at the start again";
    const long long size = archiveSize();
    EXPECT_LE(bytesFetched(), size + size / 20) << "about one archive in all";
}

// What happens between a killed run and the next one.
enum class Meanwhile { Nothing, FileTouched, RecordDamaged, PartAWeekOld, FileLeftTheRelease };

struct KillCase {
    const char* name;
    Transport transport;
    Meanwhile meanwhile;
    bool signedRelease = false;  // HTTPS only
};

std::ostream& operator<<(std::ostream& out, const KillCase& c) { return out << c.name; }

class KilledRun : public ResumedDownload, public ::testing::WithParamInterface<KillCase> {
protected:
    // Publishes the release again, signed, for a program that trusts the key.
    void signRelease()
    {
        const Ed25519PrivateKey maker = Ed25519PrivateKey::generate();
        const ReleaseSigning signing{Ed25519PrivateKey::fromPem(maker.toPem()), 20261201120000, std::nullopt};
        std::ostringstream log;
        updater::publishRelease(release_, servedHome(), log, &signing);
        writeSettingsForWebServer("[security]\npublic_keys = " + publicKeyToBase64(maker.publicKey()) + "\n");
    }

    void happen(Meanwhile meanwhile)
    {
        switch (meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::FileTouched: {
            // The same bytes, so the same size, at another time.
            const fs::path archive = test::fsPath(servedHome() + "/qv_1/" + kArchive);
            fs::last_write_time(archive, fs::last_write_time(archive) - std::chrono::hours(1));
            break;
        }
        case Meanwhile::RecordDamaged:
            rewriteRecord([](std::string text) { return text.substr(0, text.size() / 2); });
            break;
        case Meanwhile::PartAWeekOld: {
            const long long started = recorded("started");
            rewriteRecord([started](std::string text) {
                const std::string line = "started " + std::to_string(started);
                return text.replace(text.find(line), line.size(),
                                    "started " + std::to_string(started - 7 * 24 * 3600 - 60));
            });
            break;
        }
        case Meanwhile::FileLeftTheRelease:
            fs::remove(test::fsPath(release_ + "/duzy.bin"));
            fs::remove(test::fsPath(servedHome() + "/qv_1/" + kArchive));
            republish();
            break;
        }
    }

    void rewriteRecord(const std::function<std::string(std::string)>& change) const
    {
        const std::optional<std::string> path = recordFile();
        ASSERT_TRUE(path.has_value());
        std::ifstream in(test::fsPath(*path), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        std::ofstream(test::fsPath(*path), std::ios::binary | std::ios::trunc) << change(text);
    }
};

TEST_P(KilledRun, LeavesAPartThatTheNextRunContinuesOnlyWhenItIsProvablyTheSameFile)
{
    const KillCase& c = GetParam();
    writeRelease();
    // The archive takes a few seconds. The FTP server sends in bursts of
    // twice its rate, two seconds apart: the kill falls between two.
    serve(c.transport, -1, c.transport == Transport::Ftp ? 512 * 1024 : 1024 * 1024);
    if (c.signedRelease)
        signRelease();
    const long long size = archiveSize();
    const long long kept = killHalfway();
    happen(c.meanwhile);

    const ProcessOutcome next = runUpdater({"--unattended"});

    EXPECT_EQ(next.exitStatus, 0) << next.out << next.err;
    EXPECT_EQ(next.out, kCompletedLine + "\n");
    EXPECT_FALSE(fs::exists(test::fsPath(program_ + "/" + kPartFolder))) << "the part folder stayed";
    EXPECT_THAT(filesBelow("upd"), IsEmpty());
    // The server writes down the killed fetch once it notices, which may
    // come after the next run's fetches: those that ended well tell.
    std::vector<Fetch> complete = fetches();
    std::erase_if(complete, [](const Fetch& fetch) { return !fetch.complete; });
    if (c.meanwhile == Meanwhile::FileLeftTheRelease) {
        EXPECT_THAT(complete, IsEmpty()) << "the file left the release, yet it was fetched";
        EXPECT_FALSE(fs::exists(test::fsPath(program_ + "/duzy.bin")));
        return;
    }
    EXPECT_TRUE(readProgramFile("duzy.bin") == readReleaseFile("duzy.bin")) << "duzy.bin differs from the release";
    ASSERT_THAT(complete, SizeIs(1));
    const Fetch& last = complete.back();
    if (c.meanwhile == Meanwhile::Nothing) {
        EXPECT_FALSE(last.whole) << "the next run began at the start again";
        EXPECT_LE(last.bytes, size - kept) << "more than the rest was fetched";
    } else {
        EXPECT_TRUE(last.whole) << "a part that is not provably of this file was continued";
        EXPECT_EQ(last.bytes, size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledRun,
    ::testing::Values(KillCase{"FtpNothingChanged", Transport::Ftp, Meanwhile::Nothing},
                      KillCase{"HttpsNothingChanged", Transport::Https, Meanwhile::Nothing},
                      KillCase{"HttpsSignedNothingChanged", Transport::Https, Meanwhile::Nothing, true},
                      KillCase{"FtpSameSizeOtherTime", Transport::Ftp, Meanwhile::FileTouched},
                      KillCase{"HttpsSameSizeOtherTime", Transport::Https, Meanwhile::FileTouched},
                      KillCase{"FtpRecordDamaged", Transport::Ftp, Meanwhile::RecordDamaged},
                      KillCase{"HttpsPartAWeekOld", Transport::Https, Meanwhile::PartAWeekOld},
                      KillCase{"FtpPartAWeekOld", Transport::Ftp, Meanwhile::PartAWeekOld},
                      KillCase{"FtpFileLeftTheRelease", Transport::Ftp, Meanwhile::FileLeftTheRelease}),
    [](const auto& info) { return std::string(info.param.name); });

// An archive gone from the server whose part was kept: the box of a
// missing archive with one detail line, and the part goes.
TEST_F(ResumedDownload, APartOfAnArchiveGoneFromTheServerIsDeletedWithTheUsualBox)
{
    writeRelease();
    serve(Transport::Https, -1, 1024 * 1024);
    killHalfway();
    fs::remove(test::fsPath(servedHome() + "/qv_1/" + kArchive));

    const ProcessOutcome next = runUpdater({"--unattended"});

    EXPECT_EQ(next.exitStatus, 1);
    EXPECT_EQ(next.out, boxLine("error", "Aktualizacja oprogramowania", "Błąd pobrania pliku DUZY.BIN") + "\n")
        << next.err;
    const std::vector<std::string> details = linesStartingWith(next.err, "detail: ");
    ASSERT_THAT(details, SizeIs(1)) << next.err;
    EXPECT_THAT(details[0], ::testing::HasSubstr("HTTP 404"));
    EXPECT_FALSE(fs::exists(test::fsPath(program_ + "/" + kPartFolder))) << "the part stayed";
}

}  // namespace
}  // namespace updater::e2e
