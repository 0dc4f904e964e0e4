#include "case_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "name_rules.h"
#include "text_case.h"

namespace updater {

namespace {

// The path's components, empty ones left out.
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    for (const std::string_view part : nameComponents(path)) {
        if (!part.empty())
            parts.emplace_back(part);
    }
    return parts;
}

// The first entry in byte order whose upper-cased name equals `wantedUpper`.
// Takes ownership of `folder` and closes it.
std::optional<std::string> scanFolder(DIR* folder, const std::string& wantedUpper)
{
    if (folder == nullptr)
        return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (toUpper(name) != wantedUpper)
            continue;
        // std::string compares as unsigned bytes, which is byte order.
        if (!best || name < *best)
            best = std::string(name);
    }
    closedir(folder);
    return best;
}

}  // namespace

std::optional<std::string> findEntryIgnoringCase(int folderFd, const std::string& name)
{
    struct stat info {};
    if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return name;
    if (errno != ENOENT)
        return std::nullopt;
    const int listing = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return std::nullopt;
    DIR* folder = fdopendir(listing);
    if (folder == nullptr) {
        close(listing);
        return std::nullopt;
    }
    return scanFolder(folder, toUpper(name));
}

bool isAbsolutePath(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string resolveIgnoringCase(const std::string& path)
{
    if (path.empty())
        return path;
    const bool absolute = isSeparator(path.front());
    const bool trailing = path.size() > 1 && isSeparator(path.back());
    const auto join = [](const std::string& base, const std::string& name) {
        if (base.empty())
            return name;
        return base.back() == '/' ? base + name : base + "/" + name;
    };

    std::string result = absolute ? "/" : "";
    bool resolving = true;
    for (const std::string& part : components(path)) {
        const std::string exact = join(result, part);
        if (!resolving) {
            result = exact;
            continue;
        }
        struct stat info {};
        if (lstat(exact.c_str(), &info) == 0) {
            result = exact;
            continue;
        }
        std::optional<std::string> found;
        if (errno == ENOENT)
            found = scanFolder(opendir(result.empty() ? "." : result.c_str()), toUpper(part));
        if (found) {
            result = join(result, *found);
        } else {
            resolving = false;
            result = exact;
        }
    }
    if (trailing && !result.empty() && result.back() != '/')
        result += '/';
    return result;
}

}  // namespace updater
