// Files that cannot be replaced, for real: a file or folder made immutable
// (chattr +i), which not even root may delete, rename or write into. The
// unattended access prompt, its Retry answers, and a failed installation
// with its rollback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace updater::e2e {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kNoImmutable =
    "the file system or this process's capabilities do not allow the immutable attribute (chattr +i), "
    "the only way to make a file that root cannot delete";

const std::string kTitle = "Aktualizacja oprogramowania";

class AccessPrompt : public UpdaterE2eTest {
protected:
    std::string promptLine() const
    {
        return boxLine("question", kTitle, "Uwaga: brak dostępu do pliku " + program_ + "/KLIENT.EXE");
    }

    // The program's files now, without the underscore copies the unpacking
    // made (they stay whatever happens).
    std::map<std::string, FileState> filesWithoutCopies() const
    {
        auto files = programFiles();
        for (const char* copy : {"klient.ex_", "pomoc.tx_"})
            EXPECT_EQ(files.erase(copy), 1u) << copy;
        return files;
    }
};

class RetryLimit : public AccessPrompt, public ::testing::WithParamInterface<int> {};

// The prompt is answered Retry as often as --retries says, each time shown
// again as the file stays; then Cancel ends the update with the program's
// files as they were.
TEST_P(RetryLimit, AnUndeletableFileIsRetriedThenTheUpdateFails)
{
    makeProgramFolder();
    prepareUsualUpdate();
    if (!makeImmutable("klient.exe"))
        GTEST_SKIP() << kNoImmutable;
    const auto before = programFiles();

    const ProcessOutcome outcome = runUpdater({"--unattended", "--retries", std::to_string(GetParam())});

    EXPECT_EQ(outcome.exitStatus, 1);
    std::vector<std::string> expected(static_cast<std::size_t>(GetParam()) + 1, promptLine());
    expected.push_back(boxLine("error", kTitle, "Aktualizacja nieudana"));
    EXPECT_THAT(lines(outcome.out), ElementsAreArray(expected));
    EXPECT_EQ(filesWithoutCopies(), before);
    EXPECT_TRUE(readProgramFile("backup/klient.exe") == before.at("klient.exe").data)
        << "its copy into the backup folder had succeeded";
    EXPECT_THAT(filesBelow("upd"), Contains("klient.exe")) << "the new files wait in the staging folder";
}

INSTANTIATE_TEST_SUITE_P(Retries, RetryLimit, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Retries" + std::to_string(info.param);
                         });

// Once the file can be deleted again, the next Retry deletes it and the
// update goes on to its end.
TEST_F(AccessPrompt, RetryGoesOnOnceTheFileIsFree)
{
    makeProgramFolder();
    prepareUsualUpdate();
    if (!makeImmutable("klient.exe"))
        GTEST_SKIP() << kNoImmutable;

    const auto process = startUpdater({"--unattended", "--retries", "3"});
    const std::string prompt = promptLine() + "\n";
    ASSERT_TRUE(process->waitFor([&](const std::string& out, const std::string&) { return out.find(prompt) != std::string::npos; },
                                 kRunLimit))
        << "no prompt; standard output:\n" << process->out();
    clearImmutable("klient.exe");
    const ProcessOutcome outcome = finish(*process);

    EXPECT_EQ(outcome.exitStatus, 0);
    auto boxes = lines(outcome.out);
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes.back(), boxLine("information", kTitle, "Aktualizacja zakończona"));
    boxes.pop_back();
    EXPECT_THAT(boxes, ::testing::Each(promptLine())) << "only prompts before the end";
    EXPECT_TRUE(readProgramFile("klient.exe") == readReleaseFile("klient.exe")) << "the client was not replaced";
}

// A folder that cannot take the last new file makes the installation fail
// after the other files were moved in: the rollback puts every previous
// version back and the new files back into the staging folder, and the
// program ends (the window would stay open) with status 1.
TEST_F(AccessPrompt, AFailedInstallationIsRolledBackAndTheProgramEnds)
{
    makeProgramFolder();
    writeProgramFile("zapis/.keep", "");
    writeReleaseFile("zapis/nowy.txt", "nowy plik");
    prepareUsualUpdate();
    if (!makeImmutable("zapis"))
        GTEST_SKIP() << kNoImmutable;
    const auto before = programFiles();

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, boxLine("error", kTitle, "Aktualizacja nieudana") + "\n");
    const auto progress = linesStartingWith(outcome.err, "progress: ");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "Aktualizacja") << "the installation had started";
    EXPECT_EQ(filesWithoutCopies(), before);
    EXPECT_THAT(filesBelow("backup"), IsEmpty()) << "the backups went back";
    for (const char* name : {"klient.exe", "pomoc.txt", "wersje.txt"})
        EXPECT_TRUE(readProgramFile(std::string("upd/") + name) == readReleaseFile(name)) << "staged " << name;
    EXPECT_THAT(filesBelow("upd"), Contains("info.dat")) << "the staging folder is not emptied";
}

}  // namespace
}  // namespace updater::e2e
