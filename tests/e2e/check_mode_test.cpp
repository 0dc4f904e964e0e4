// updater --check against the real server: what would be updated, told as
// JSON lines and an exit status, with the program folder left as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_fixture.h"

namespace updater::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Status 3 with one JSON line per file means an update is waiting; status 0 with empty output
// means there is none. The unattended run in between installs the release, so the same command
// gives both answers.
TEST_F(UpdaterE2eTest, CheckTellsWhatWouldBeUpdatedAndChangesNothing)
{
    makeProgramFolder();
    prepareUsualUpdate();
    // Naming just upd replaces the default skip list, so files put into backup would show up in
    // the comparison.
    const auto before = programFiles({"upd"});

    const ProcessOutcome waiting = runUpdater({"--check"});

    EXPECT_EQ(waiting.exitStatus, 3) << waiting.err;
    EXPECT_THAT(lines(waiting.out),
                ElementsAre(R"({"name":"DANE\\WZÓR.TXT","local_version":"","new_version":"","reason":"missing"})",
                            R"({"name":"KLIENT.EXE","local_version":"6.1.0.25","new_version":"6.1.0.26","reason":"changed"})",
                            R"({"name":"POMOC.TXT","local_version":"","new_version":"","reason":"changed"})",
                            R"({"name":"WERSJE.TXT","local_version":"","new_version":"","reason":"missing"})"));
    EXPECT_EQ(programFiles({"upd"}), before) << "the check changed the program folder";
    // The snapshot holds regular files, so an empty backup folder would slip past it.
    EXPECT_FALSE(std::filesystem::exists(program_ + "/backup"));
    EXPECT_THAT(linesStartingWith(waiting.err, "progress: "),
                ElementsAre("Wyszukiwanie serwera...", "Gotowy do pobrania plików.", "Pobieram pliki konfiguracji...",
                            "Analiza wersji"))
        << "nothing is downloaded but the manifest";

    ASSERT_EQ(runUpdater({"--unattended"}).exitStatus, 0);
    const ProcessOutcome upToDate = runUpdater({"--check"});
    EXPECT_EQ(upToDate.exitStatus, 0) << upToDate.err;
    EXPECT_EQ(upToDate.out, "");
}

TEST_F(UpdaterE2eTest, CheckThatCannotReachTheServerEndsWithStatusOne)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    // No server is started here, so the port must be given.
    writeSettingsForServer(testing::closedLoopbackPort());
    const auto before = programFiles();

    const ProcessOutcome outcome = runUpdater({"--check"});

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(lines(outcome.out),
                ElementsAre(boxLine("error", "Aktualizacja oprogramowania", "Brak połączenie z komputerem hosta")));
    EXPECT_THAT(linesStartingWith(outcome.err, "detail: "), ElementsAre(::testing::HasSubstr("Nie można połączyć")));
    EXPECT_EQ(programFiles(), before);
}

}  // namespace
}  // namespace updater::e2e
