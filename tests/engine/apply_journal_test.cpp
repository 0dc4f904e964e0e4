/*
 * Sends an update journal through formatJournal and back through parseJournal, then hands
 * parseJournal altered texts that it has to refuse. Both functions take the program folder: the
 * first leaves it out of the text, the second puts it back in front of the paths it reads. A
 * refusal is a RunError whose description says the journal is damaged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apply_journal.h"
#include "run_error.h"

namespace updater {
namespace {

using ::testing::HasSubstr;

// The blank and the Polish letter in the folder itself must not disturb the paths built on it.
const std::string kProgram = "/home/ala/Mój Program";

TEST(ApplyJournal, ReadsBackWhatItWroteWhateverTheNamesHold)
{
    ApplyJournal journal;
    journal.phase = ApplyPhase::Installation;
    // Blanks, the escape character itself, a line break and Polish letters.
    for (const std::string name : {"klient.exe", "Dane/Nowy plik.dat", "100%.txt", "dwa\nwiersze", "żółw.txt"}) {
        // Only the last entry has hadCurrentFile false, so both values of the flag make the trip.
        journal.entries.push_back({kProgram + "/" + name, kProgram + "/upd/" + name, kProgram + "/backup/" + name,
                                   name != "żółw.txt"});
    }

    const std::string text = formatJournal(journal, kProgram);
    const ApplyJournal read = parseJournal(text, kProgram);

    EXPECT_EQ(read.phase, ApplyPhase::Installation);
    // The loop below indexes both lists, so a differing size has to end the test here.
    ASSERT_EQ(read.entries.size(), journal.entries.size());
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        EXPECT_EQ(read.entries[i].current, journal.entries[i].current);
        EXPECT_EQ(read.entries[i].staged, journal.entries[i].staged);
        EXPECT_EQ(read.entries[i].backup, journal.entries[i].backup);
        EXPECT_EQ(read.entries[i].hadCurrentFile, journal.entries[i].hadCurrentFile);
    }
    // Paths are kept relative: a folder moved as a whole keeps its journal.
    EXPECT_EQ(text.find(kProgram), std::string::npos);
    EXPECT_EQ(parseJournal(text, "/elsewhere").entries[0].current, "/elsewhere/klient.exe");
}

TEST(ApplyJournal, RefusesADamagedJournalOrOneThatLeavesItsFolders)
{
    // The refusals below prove something only if this well-formed text is accepted first.
    const std::string good = "updater-journal 1\nphase backup\nentry 1 a.dll upd/a.dll backup/a.dll\nend 1\n";
    ASSERT_NO_THROW(parseJournal(good, kProgram));

    // Cutting four characters leaves "en" of the last line. "%2E%2E" decodes to "..", so the
    // folder check has to look at the unescaped name.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 4)},
        {"no final line break", good.substr(0, good.size() - 1)},
        {"another format", "updater-journal 2\nphase backup\nend 0\n"},
        {"unknown phase", "updater-journal 1\nphase later\nend 0\n"},
        {"count that differs", "updater-journal 1\nphase backup\nentry 1 a upd/a backup/a\nend 2\n"},
        {"missing field", "updater-journal 1\nphase backup\nentry 1 a upd/a\nend 1\n"},
        {"bad flag", "updater-journal 1\nphase backup\nentry 2 a upd/a backup/a\nend 1\n"},
        {"bad escape", "updater-journal 1\nphase backup\nentry 1 a%2 upd/a backup/a\nend 1\n"},
        {"lower-case escape", "updater-journal 1\nphase backup\nentry 1 a%2f upd/a backup/a\nend 1\n"},
        {"parent folder", "updater-journal 1\nphase backup\nentry 1 ../a upd/a backup/a\nend 1\n"},
        {"escaped parent folder", "updater-journal 1\nphase backup\nentry 1 %2E%2E/a upd/a backup/a\nend 1\n"},
        {"absolute path", "updater-journal 1\nphase backup\nentry 1 /etc/passwd upd/a backup/a\nend 1\n"},
        {"staged outside the staging folder", "updater-journal 1\nphase backup\nentry 1 a b backup/a\nend 1\n"},
        {"kept outside the backup folder", "updater-journal 1\nphase backup\nentry 1 a upd/a upd/b\nend 1\n"},
        {"staging folder itself", "updater-journal 1\nphase backup\nentry 1 a upd backup/a\nend 1\n"},
        {"NUL in a name", std::string("updater-journal 1\nphase backup\nentry 1 a%00b upd/a backup/a\nend 1\n")},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        try {
            parseJournal(text, kProgram);
            // This records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const RunError& error) {
            EXPECT_THAT(error.description(), HasSubstr("dziennik aktualizacji jest uszkodzony"));
        }
    }
}

}  // namespace
}  // namespace updater
