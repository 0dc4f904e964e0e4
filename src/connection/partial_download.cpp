#include "partial_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "case_lookup.h"
#include "run_error.h"

namespace updater {

PartialDownload::PartialDownload(const std::string& targetPath) : targetPath_(targetPath)
{
    const auto [folder, name] = splitLastComponent(targetPath);
    std::string pattern = folder.empty() ? std::string() : (folder == "/" ? folder : folder + "/");
    pattern += "." + name + ".part-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = FileDescriptor(mkostemp(buffer.data(), O_CLOEXEC));
    if (!fd_.valid())
        throw fileError(errno, folder.empty() ? std::string(".") : folder);
    tempPath_ = buffer.data();
    // mkostemp makes the file private; a downloaded file is an ordinary one.
    fchmod(fd_.get(), 0644);
}

PartialDownload::~PartialDownload()
{
    discard();
}

bool PartialDownload::write(const char* data, std::size_t size)
{
    if (fd_.writeAll(data, size))
        return true;
    if (errno == ENOSPC || errno == EDQUOT)
        errorText_ = "za mało miejsca na dysku, by zapisać plik " + targetPath_;
    else
        errorText_ = targetPath_ + ": " + std::strerror(errno);
    return false;
}

void PartialDownload::commit()
{
    // No flush to disk: a downloaded archive only feeds the unpacking of the
    // same run, which checks it whole (CRC and checksum), and every run
    // empties the staging folder first. Waiting for the disk here would cost
    // every file of an update a journal commit.
    if (fd_.close() != 0) {
        const int error = errno;
        discard();
        throw fileError(error, targetPath_);
    }
    if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw fileError(error, targetPath_);
    }
    tempPath_.clear();
}

void PartialDownload::discard()
{
    fd_.close();
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace updater
