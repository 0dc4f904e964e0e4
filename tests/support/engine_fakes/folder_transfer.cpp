/*
 * Answers each request at once from the local disk, logging it first, so a download limit covers
 * just the next request.
 */
#include "folder_transfer.h"

#include <filesystem>
#include <utility>

namespace updater::testing {

void FolderTransfer::list(const std::string& remoteFolder)
{
    commands.push_back("DIR " + remoteFolder);
    overLimit_ = false;
    limit_ = -1;
}

void FolderTransfer::download(const std::string& remoteFile, const std::string& localFile)
{
    commands.push_back("GET " + remoteFile + " \"" + localFile + "\"");
    overLimit_ = false;
    // Reading the limit also resets it: after a cap of 100, a 101-byte file is refused now but
    // copied next time.
    const std::int64_t limit = std::exchange(limit_, -1);
    limits.push_back(limit);
    const std::filesystem::path source = std::filesystem::path(serverRoot_) / remoteFile;
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        return;
    if (limit >= 0 && static_cast<std::int64_t>(std::filesystem::file_size(source, error)) > limit) {
        overLimit_ = true;
        return;
    }
    // copy_file creates no folders, so the one for localFile must already exist.
    std::filesystem::copy_file(source, localFile, std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace updater::testing
