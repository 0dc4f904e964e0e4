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
    fd_ = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw fileError(errno, folder.empty() ? std::string(".") : folder);
    tempPath_ = buffer.data();
    // mkostemp makes the file private; a downloaded file is an ordinary one.
    fchmod(fd_, 0644);
}

PartialDownload::~PartialDownload()
{
    discard();
}

bool PartialDownload::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOSPC || errno == EDQUOT)
                errorText_ = "za mało miejsca na dysku, by zapisać plik " + targetPath_;
            else
                errorText_ = targetPath_ + ": " + std::strerror(errno);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void PartialDownload::commit()
{
    // No flush to disk: a downloaded archive only feeds the unpacking of the
    // same run, which checks it whole (CRC and checksum), and every run
    // empties the staging folder first. Waiting for the disk here would cost
    // every file of an update a journal commit.
    if (close(fd_) != 0) {
        const int error = errno;
        fd_ = -1;
        discard();
        throw fileError(error, targetPath_);
    }
    fd_ = -1;
    if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw fileError(error, targetPath_);
    }
    tempPath_.clear();
}

void PartialDownload::discard()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

}  // namespace updater
