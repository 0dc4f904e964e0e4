#include "case_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "folder_listings.h"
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

}  // namespace

std::optional<std::string> findEntryIgnoringCase(int folderFd, const std::string& name)
{
    struct stat info {};
    if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return name;
    if (errno != ENOENT)
        return std::nullopt;
    return entryMatchingUpper(folderFd, toUpper(name));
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
    int firstMissingError = 0;  // why the component after the prefix is missing
    while (known > 0) {
        struct stat info {};
        if (lstat(prefix(known).c_str(), &info) == 0)
            break;
        firstMissingError = errno;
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
        // The first component after the prefix is known to be missing.
        int error = firstMissingError;
        if (i > known) {
            struct stat info {};
            if (lstat(exact.c_str(), &info) == 0) {
                result = exact;
                continue;
            }
            error = errno;
        }
        std::optional<std::string> found;
        if (error == ENOENT)
            found = entryMatchingUpper(result, toUpper(part));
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
