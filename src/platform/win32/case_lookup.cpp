#include <windows.h>

#include <vector>

#include "case_lookup.h"
#include "name_rules.h"
#include "wide_text.h"
#include "win32_files.h"

namespace updater {

namespace {

// The root of a path: "C:/" for a drive ("C:" alone, a drive's current
// folder, stays as given), "//server/share/" for a UNC path, "/" for the
// current drive's root, "" for a relative path; and where the rest begins.
std::pair<std::string, std::size_t> rootOf(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':') {
        if (path.size() >= 3 && isSeparator(path[2]))
            return {path.substr(0, 2) + "/", 3};
        return {path.substr(0, 2), 2};
    }
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // The server and the share are the root: they are no folder to look in.
        std::size_t at = 2;
        for (int part = 0; part < 2 && at <= path.size(); ++part) {
            const std::size_t next = path.find_first_of("/\\", at);
            at = next == std::string::npos ? path.size() : next + 1;
        }
        std::string root = "//" + path.substr(2, at - 2);
        for (char& c : root)
            if (c == '\\')
                c = '/';
        if (root.back() != '/')
            root += '/';
        return {root, at};
    }
    if (!path.empty() && isSeparator(path[0]))
        return {"/", 1};
    return {"", 0};
}

// The spelling on disk of the entry `name` of `folder`, or nothing when there
// is none. A name with "*" or "?" is never looked up: FindFirstFile would
// take it for a pattern, and no Windows file can carry one.
std::optional<std::string> entryOnDisk(const std::string& folder, const std::string& name)
{
    if (name == "." || name == "..")
        return name;
    if (win32::hasWildcard(name))
        return std::nullopt;
    const std::string path = folder.empty() ? name : (folder.back() == '/' ? folder + name : folder + "/" + name);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(win32::longPath(path).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FindClose(search);
    return win32::fromWide(found.cFileName);
}

}  // namespace

bool isAbsolutePath(const std::string& path)
{
    // "\x" (the current drive's root) is no path below a folder either.
    const bool drive = path.size() >= 3 && path[1] == ':' && isSeparator(path[2]);
    const bool rooted = !path.empty() && isSeparator(path[0]);
    return drive || rooted;
}

std::string resolveIgnoringCase(const std::string& path)
{
    if (path.empty())
        return path;
    const auto [root, restAt] = rootOf(path);
    const bool trailing = path.size() > restAt && isSeparator(path.back());

    const std::string rest = path.substr(restAt);
    std::string result = root;
    bool resolving = true;
    for (const std::string_view part : nameComponents(rest)) {
        if (part.empty())
            continue;
        const std::string name(part);
        std::optional<std::string> found;
        if (resolving)
            found = entryOnDisk(result, name);
        resolving = found.has_value();
        const std::string& spelt = found ? *found : name;
        result = result.empty() ? spelt : (result.back() == '/' ? result + spelt : result + "/" + spelt);
    }
    if (trailing && !result.empty() && result.back() != '/')
        result += '/';
    return result;
}

}  // namespace updater
