#include "local_target.h"

#include "name_rules.h"
#include "native_file.h"
#include "path_names.h"
#include "run_error.h"
#include "text_case.h"
#include "utf8.h"

namespace updater {

namespace {

// The path with its program-folder prefix (matched without regard to case)
// replaced by the program folder as it is spelt on disk.
std::string withProgramFolder(const std::string& path, const std::string& programFolder)
{
    if (programFolder.empty())
        return path;
    std::string folder = programFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::size_t length = utf8::prefixBytes(path, utf8::characterCount(folder));
    if (length == std::string::npos)
        return path;
    if (length < path.size() && !isSeparator(path[length]))
        return path;
    if (!equalsIgnoringCase(path.substr(0, length), folder))
        return path;
    return folder + path.substr(length);
}

// `target` when it names a file in an existing folder; errors name `asGiven`
// where the folder is not the cause.
std::string checkedTarget(const std::string& target, const std::string& asGiven)
{
    const auto [folder, name] = splitLastComponent(target);
    if (name.empty())
        throw RunError(ErrorNumber::PathNotFound, asGiven + " (brak nazwy pliku)");
    const std::string folderToCheck = folder.empty() ? "." : folder;
    if (const std::optional<SystemError> error = whyNotAFolder(folderToCheck))
        throw systemFileError(*error, folderToCheck);
    return target;
}

}  // namespace

std::string mapLocalTarget(const std::string& localPath, const std::string& programFolder)
{
    if (hasDotComponent(localPath))
        throw RunError(ErrorNumber::PathNotFound, localPath + " (niedozwolona składowa \".\" lub \"..\")");
    return checkedTarget(resolveIgnoringCase(withProgramFolder(localPath, programFolder)), localPath);
}

std::string checkLocalTarget(const std::string& localPath)
{
    if (hasDotComponent(localPath))
        throw RunError(ErrorNumber::PathNotFound, localPath + " (niedozwolona składowa \".\" lub \"..\")");
    return checkedTarget(localPath, localPath);
}

}  // namespace updater
