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

// Whether `name` upper-cased is `wantedUpper`. Most names are ASCII, whose
// upper case is ASCII's: they are compared in place, without a copy, since a
// lookup compares every entry of a folder.
bool upperCaseEquals(std::string_view name, std::string_view wantedUpper)
{
    bool ascii = true;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii)
        return toUpper(name) == wantedUpper;
    if (name.size() != wantedUpper.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != wantedUpper[i])
            return false;
    }
    return true;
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
        if (!upperCaseEquals(name, wantedUpper))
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

    const std::vector<std::string> parts = components(path);
    const auto prefix = [&](std::size_t count) {
        std::string joined = absolute ? "/" : "";
        for (std::size_t i = 0; i < count; ++i)
            joined = join(joined, parts[i]);
        return joined;
    };
    // Every prefix of a path that exists as spelled exists as spelled too, so
    // the walk below would keep its names: it starts after the longest such
    // prefix, found from the end (usually the whole path or its folder).
    // A lookup then costs a call or two, not one per component.
    std::size_t known = parts.size();
    while (known > 0) {
        struct stat info {};
        if (lstat(prefix(known).c_str(), &info) == 0)
            break;
        --known;
    }

    std::string result = prefix(known);
    bool resolving = true;
    for (std::size_t i = known; i < parts.size(); ++i) {
        const std::string& part = parts[i];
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
