#include "interrupted_apply.h"

#include "apply_journal.h"
#include "apply_undo.h"

namespace updater {
namespace {

// A journal of 101 entries with long names stays far below this.
constexpr std::size_t kLongestJournal = 4 * 1024 * 1024;

}  // namespace

RecoveryReport recoverInterruptedApply(const FileFacts& files, FileActions& actions, DurableFiles& durable,
                                       const std::string& programFolder, const std::string& journalPath)
{
    RecoveryReport report;
    const auto text = durable.read(journalPath, kLongestJournal);
    if (!text)
        return report;
    report.journalFound = true;
    const ApplyJournal journal = parseJournal(*text, programFolder);
    report.filesMoved = undoApply(files, actions, journal.entries);
    // The files must be back on disk before the journal that would put them
    // back goes.
    durable.flushFileSystem(programFolder);
    durable.remove(journalPath);
    return report;
}

std::string recoveryText(const RecoveryReport& report)
{
    return "Przywrócono pliki sprzed przerwanej aktualizacji (" + std::to_string(report.filesMoved) + ")";
}

}  // namespace updater
