#include "local_target.h"

#include <sys/stat.h>

#include <cerrno>

#include "case_lookup.h"
#include "run_error.h"
#include "text_case.h"

namespace updater {

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool hasDotComponent(const std::string& path)
{
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = begin;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string part = path.substr(begin, end - begin);
        if (part == "." || part == "..")
            return true;
        begin = end + 1;
    }
    return false;
}

// The byte length of the first `characters` UTF-8 characters of `text`, or
// npos when the text is shorter.
std::size_t prefixBytes(const std::string& text, std::size_t characters)
{
    std::size_t pos = 0;
    for (std::size_t counted = 0; counted < characters; ++counted) {
        if (pos >= text.size())
            return std::string::npos;
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return pos;
}

// The path with its program-folder prefix (matched without regard to case)
// replaced by the program folder as it is spelt on disk.
std::string withProgramFolder(const std::string& path, const std::string& programFolder)
{
    if (programFolder.empty())
        return path;
    std::string folder = programFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t length = prefixBytes(path, characterCount(folder));
    if (length == std::string::npos)
        return path;
    if (length < path.size() && !isSeparator(path[length]))
        return path;
    if (!equalsIgnoringCase(path.substr(0, length), folder))
        return path;
    return folder + path.substr(length);
}

}  // namespace

std::string mapLocalTarget(const std::string& localPath, const std::string& programFolder)
{
    if (hasDotComponent(localPath))
        throw RunError(ErrorNumber::PathNotFound, localPath + " (niedozwolona składowa \".\" lub \"..\")");
    const std::string resolved = resolveIgnoringCase(withProgramFolder(localPath, programFolder));
    const auto [folder, name] = splitLastComponent(resolved);
    if (name.empty())
        throw RunError(ErrorNumber::PathNotFound, localPath + " (brak nazwy pliku)");
    struct stat info {};
    const std::string folderToCheck = folder.empty() ? "." : folder;
    if (stat(folderToCheck.c_str(), &info) != 0)
        throw fileError(errno, folderToCheck);
    if (!S_ISDIR(info.st_mode))
        throw fileError(ENOTDIR, folderToCheck);
    return resolved;
}

}  // namespace updater
