/*
 * Builds the run's paths from the program folder and holds the helpers that join, shorten and
 * display paths. All of it is work on strings: nothing here touches the disk, so a returned path
 * need not exist. Folders are joined with "/"; only shownPath turns to "\", for display.
 */
#include "run_paths.h"

#include <algorithm>

#include "name_rules.h"
#include "release_layout.h"
#include "utf8.h"

namespace updater {

// Members are initialised in the order the header declares them, and later ones read program and
// staging, so those two must stay declared ahead of them.
RunPaths::RunPaths(std::string programFolder)
    : program(std::move(programFolder)),
      staging(program + "/upd"),
      parts(staging + "/" + std::string(kPartFolderName)),
      backup(program + "/backup"),
      scratch(program + "/temp"),
      manifest(join(staging, kManifestFileName)),
      journal(journalPath(program))
{
}

std::string shownPath(std::string_view path)
{
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const bool share = path.substr(0, 2) == "//" || path.substr(0, 2) == "\\\\";
    std::string shown(path);
    if (drive || share)
        std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

std::string journalPath(std::string_view programFolder)
{
    return std::string(programFolder) + "/updater.journal";
}

std::string RunPaths::join(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path += '/';
    for (const char c : name)
        path += isSeparator(c) ? '/' : c;
    return path;
}

std::string underscoreCopyPath(std::string_view path)
{
    std::string result(path);
    const auto slash = result.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The path is empty or ends in "/", so there is no character to replace: "/p/" gives "/p/_".
    if (result.size() == nameStart) {
        result.push_back('_');
        return result;
    }
    // A whole character is replaced, however many bytes it takes.
    result.resize(nameStart + utf8::lastCharacterStart(std::string_view(result).substr(nameStart)));
    result.push_back('_');
    return result;
}

std::string relativeTo(std::string_view folder, std::string_view path)
{
    // The test for "/" keeps a sibling folder out: "/p2/x.dat" under "/p" comes back whole.
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/')
        return std::string(path.substr(folder.size() + 1));
    return std::string(path);
}

}  // namespace updater
