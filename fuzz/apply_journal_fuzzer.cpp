// The journal of an apply, read back at start-up: every path it accepts stays
// in its folder, and what it reads is written and read again unchanged.

#include <cstdint>
#include <string>

#include "apply_journal.h"
#include "fuzz_support.h"
#include "run_error.h"

using namespace updater;

namespace {

// Parses the input as a journal for a fixed program folder, checks the paths of each entry, then
// formats and parses the result again and compares the two. Input refused with RunError ends the
// run quietly; a broken property aborts it.
constexpr std::string_view kProgram = "/p/Program";

// Callers pass the folder with its final slash, so "/p/Program2/x" does not count as inside
// "/p/Program/". "/p/Program/../x" has the right start but is refused for its "/../".
bool under(const std::string& path, const std::string& folder)
{
    return path.rfind(folder, 0) == 0 && path.find("/../") == std::string::npos
           && path.find("/./") == std::string::npos && path.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ApplyJournal journal;
    try {
        journal = parseJournal(text, kProgram);
    } catch (const RunError&) {
        return 0;
    }
    for (const JournalEntry& entry : journal.entries) {
        fuzz::check(under(entry.current, std::string(kProgram) + "/"), "a current file outside the program folder");
        fuzz::check(under(entry.staged, std::string(kProgram) + "/"), "a new file outside the program folder");
        fuzz::check(under(entry.backup, std::string(kProgram) + "/"), "a kept file outside the program folder");
    }
    // Outside the try block on purpose: a RunError here escapes as a finding, since a journal once
    // accepted must stay readable.
    const ApplyJournal again = parseJournal(formatJournal(journal, kProgram), kProgram);
    // Equal entry counts also keep the indexing below in range.
    fuzz::check(again.phase == journal.phase && again.entries.size() == journal.entries.size(),
                "the journal reads back otherwise");
    for (std::size_t i = 0; i < again.entries.size(); ++i) {
        const JournalEntry& a = journal.entries[i];
        const JournalEntry& b = again.entries[i];
        fuzz::check(a.current == b.current && a.staged == b.staged && a.backup == b.backup
                        && a.hadCurrentFile == b.hadCurrentFile,
                    "entry " + std::to_string(i) + " reads back otherwise");
    }
    return 0;
}
