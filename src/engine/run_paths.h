#pragma once

#include <string>
#include <string_view>

namespace updater {

// The folders of one run, all under the program folder.
struct RunPaths {
    explicit RunPaths(std::string programFolder);

    std::string program;   // ProgramFolder, without a trailing separator
    std::string staging;   // upd
    std::string parts;     // upd/.partial: what broken downloads kept
    std::string backup;    // backup
    std::string scratch;   // temp
    std::string manifest;  // upd/info.dat
    std::string journal;   // the journal of an apply under way

    // A manifest name under a folder: "\" in the name becomes "/".
    static std::string join(std::string_view folder, std::string_view name);
};

// A path as messages show it: a Windows path (one that starts with a drive,
// "C:", or with "//" for a network share) with "\" between its folders, as
// Windows users read paths; any other path as it is.
std::string shownPath(std::string_view path);

// Where the journal of an apply lies in a program folder.
std::string journalPath(std::string_view programFolder);

// A path with the last character of its last component replaced by "_"
// ("/p/klient.exe" gives "/p/klient.ex_"; a one-character name gives "_").
std::string underscoreCopyPath(std::string_view path);

// `path` relative to `folder` ("/p/data/x.dat" under "/p" gives "data/x.dat").
// Assumes `path` lies in `folder`.
std::string relativeTo(std::string_view folder, std::string_view path);

}  // namespace updater
