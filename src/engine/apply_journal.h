#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace updater {

// One file of an apply, with every path it can take.
struct JournalEntry {
    std::string current;  // the file in the program folder, as on disk (or as it will be)
    std::string staged;   // its verified new version in the staging folder
    std::string backup;   // where its current version is kept while it is replaced
    bool hadCurrentFile = false;
};

// How far an apply has got.
enum class ApplyPhase { Backup, Installation, Rollback };

// The journal an apply keeps in the program folder from its first
// destructive step until its end: what it changes, so that an apply cut
// short (a kill, a crash, a power cut) can be undone at the next start.
// Each step of the apply is a rename, which the file system makes atomic, so
// the files themselves show how far each entry had got; the journal only has
// to name them.
struct ApplyJournal {
    ApplyPhase phase = ApplyPhase::Backup;
    std::vector<JournalEntry> entries;
};

// The journal as text. Paths are stored relative to `programFolder`, each
// byte that could be read two ways escaped as %XX.
std::string formatJournal(const ApplyJournal& journal, std::string_view programFolder);

// Reads a journal that formatJournal wrote. Throws RunError
// (PathFileAccess) naming what is wrong when the text is damaged or an entry
// names a path outside its folder: the program folder for the current file,
// the staging folder for the new version, the backup folder for the kept one.
ApplyJournal parseJournal(std::string_view text, std::string_view programFolder);

}  // namespace updater
