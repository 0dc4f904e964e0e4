/*
 * Walks the source tree without following links: regular files are listed, links and special files
 * become problems for the caller to report. A file system error throws instead of returning a
 * partial scan.
 */
#include "source_scan.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "publish_error.h"
#include "run_error.h"

namespace updater {

namespace fs = std::filesystem;

SourceScan scanSource(const fs::path& root)
{
    SourceScan scan;
    std::error_code error;
    // With no options set, links to folders are not entered, and a folder that may not be read is
    // an error rather than skipped.
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
    const fs::recursive_directory_iterator end;
    // Kept for the error message, because a failed increment turns walk into the end iterator.
    fs::path lastSeen = root;
    for (; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        lastSeen = entry.path();
        RelativePath path;
        for (const auto& component : entry.path().lexically_relative(root))
            path.push_back(component.native());

        const fs::file_status status = entry.symlink_status(error);
        if (error)
            break;
        switch (status.type()) {
        case fs::file_type::regular:
            scan.files.push_back({std::move(path), entry.path()});
            break;
        // Its contents come up in later rounds; an empty folder leaves no trace in the scan.
        case fs::file_type::directory:
            break;
        case fs::file_type::symlink:
            scan.problems.push_back(printableName(path) +
                                    " is a symbolic link; links are not followed, put the file itself "
                                    "in the release");
            break;
        default:
            scan.problems.push_back(printableName(path) +
                                    " is not a regular file (a device, pipe or socket)");
            break;
        }
    }
    if (error)
        throw PublishError("cannot read the source folder " + root.string() + " (at " + lastSeen.string() +
                           "): " + error.message());
    return scan;
}

SourceFileFacts sourceFileFacts(const std::string& path)
{
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0)
        throw fileError(errno, path);
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A link gives
    // false in the first field, as lstat does not follow it.
    return {S_ISREG(facts.st_mode), static_cast<mode_t>(facts.st_mode & 07777), facts.st_mtime};
}

}  // namespace updater
