#include "partial_download.h"

#include "download_write_failure.h"
#include "path_names.h"
#include "run_error.h"

namespace updater {

PartialDownload::PartialDownload(const std::string& targetPath) : targetPath_(targetPath)
{
    const auto [folder, name] = splitLastComponent(targetPath);
    // A downloaded file is an ordinary one, readable as any other.
    file_ = NativeFile::createUnique(folder, "." + name + ".part-", NativeFile::Access::Ordinary);
    tempPath_ = file_.path();
}

PartialDownload::~PartialDownload()
{
    discard();
}

bool PartialDownload::write(const char* data, std::size_t size)
{
    try {
        file_.write(data, size);
        return true;
    } catch (const FileSystemError& error) {
        errorText_ = downloadWriteFailure(error, targetPath_);
        return false;
    }
}

void PartialDownload::commit()
{
    // No flush to disk: a downloaded archive only feeds the unpacking of the
    // same run, which checks it whole (CRC and checksum), and every run
    // empties the staging folder first. Waiting for the disk here would cost
    // every file of an update a journal commit.
    try {
        file_.close();
    } catch (const FileSystemError& error) {
        discard();
        throw systemFileError(error.error(), targetPath_);
    }
    if (const std::optional<SystemError> error = renameReplacing(tempPath_, targetPath_)) {
        discard();
        throw systemFileError(*error, targetPath_);
    }
    tempPath_.clear();
}

void PartialDownload::discard()
{
    try {
        file_.close();
    } catch (const RunError&) {
        // The file goes anyway.
    }
    if (!tempPath_.empty()) {
        removeFile(tempPath_);
        tempPath_.clear();
    }
}

}  // namespace updater
