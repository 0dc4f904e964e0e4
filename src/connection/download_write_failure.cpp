/*
 * Words a failed write for the user by asking the error whether the disk is full, naming the
 * target path either way.
 */
#include "download_write_failure.h"

#include "run_error.h"

namespace updater {

std::string downloadWriteFailure(const FileSystemError& error, const std::string& targetPath)
{
    if (error.diskFull())
        return "za mało miejsca na dysku, by zapisać plik " + targetPath;
    return targetPath + ": " + systemErrorText(error.error());
}

}  // namespace updater
