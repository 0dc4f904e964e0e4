#include "case_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "text_case.h"

namespace updater {

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (isSeparator(c)) {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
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

// One UTF-8 character starting at `pos`: a lead byte and its continuation
// bytes. A stray byte counts as one character.
std::size_t characterLength(std::string_view text, std::size_t pos)
{
    std::size_t length = 1;
    while (pos + length < text.size() && (static_cast<unsigned char>(text[pos + length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

std::vector<std::string_view> characters(std::string_view text)
{
    std::vector<std::string_view> result;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = characterLength(text, pos);
        result.push_back(text.substr(pos, length));
        pos += length;
    }
    return result;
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

bool isNamePattern(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

bool matchesNamePattern(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*")
        return true;
    const std::string patternUpper = toUpper(pattern);
    const std::string nameUpper = toUpper(name);
    const std::vector<std::string_view> p = characters(patternUpper);
    const std::vector<std::string_view> n = characters(nameUpper);

    // Greedy matching that backtracks only to the last "*": linear in practice
    // and never recursive, whatever the pattern.
    std::size_t pi = 0, ni = 0;
    std::size_t starAt = std::string_view::npos, starMatched = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == "*") {
            starAt = pi++;
            starMatched = ni;
        } else if (pi < p.size() && (p[pi] == "?" || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (starAt != std::string_view::npos) {
            pi = starAt + 1;
            ni = ++starMatched;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*")
        ++pi;
    return pi == p.size();
}

std::pair<std::string, std::string> splitLastComponent(const std::string& path)
{
    const std::size_t at = path.find_last_of("/\\");
    if (at == std::string::npos)
        return {std::string(), path};
    return {at == 0 ? std::string("/") : path.substr(0, at), path.substr(at + 1)};
}

}  // namespace updater
