#include "extraction_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "case_lookup.h"
#include "file_descriptor.h"
#include "name_randomness.h"

namespace updater::ziplib {

namespace {

SystemError lastError()
{
    return SystemError{static_cast<unsigned long>(errno)};
}

// Opens (making it when missing) the sub-folder `name` of an open folder,
// found without regard to case. A symbolic link is never followed: it could
// lead out of the target folder.
FileDescriptor openSubFolder(int parentFd, const std::string& name)
{
    std::optional<std::string> existing = findEntryIgnoringCase(parentFd, name);
    if (!existing) {
        if (mkdirat(parentFd, name.c_str(), 0777) != 0 && errno != EEXIST)
            throw systemFailure(UnzipStatus::WriteFailed, "utworzenie folderu " + name, lastError());
        existing = name;
    }
    struct stat info {};
    if (fstatat(parentFd, existing->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw systemFailure(UnzipStatus::WriteFailed, *existing, lastError());
    if (S_ISLNK(info.st_mode))
        throw Failure{UnzipStatus::UnsafeName, *existing + ": to dowiązanie symboliczne"};
    FileDescriptor fd(openat(parentFd, existing->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        const UnzipStatus status = errno == ELOOP ? UnzipStatus::UnsafeName : UnzipStatus::WriteFailed;
        throw systemFailure(status, *existing, lastError());
    }
    return fd;
}

void startWriteBack(int fd)
{
#ifdef SYNC_FILE_RANGE_WRITE
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

}  // namespace

struct ExtractionTarget::State {
    FileDescriptor target;
    FileDescriptor subFolder;  // the sub-folder reached, when not the target
    int folderFd = -1;         // the folder reached so far
    FileDescriptor staged;
    std::string stagedName;    // in the target folder; empty once renamed
};

ExtractionTarget::ExtractionTarget(const std::string& folder) : state_(std::make_unique<State>())
{
    state_->target = FileDescriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!state_->target.valid())
        throw systemFailure(UnzipStatus::WriteFailed, folder, lastError());
    state_->folderFd = state_->target.get();
}

ExtractionTarget::~ExtractionTarget()
{
    if (!state_->stagedName.empty())
        unlinkat(state_->target.get(), state_->stagedName.c_str(), 0);
}

void ExtractionTarget::createStagedFile()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".unzip-%08x", static_cast<unsigned>(randomNameNumber()));
        state_->staged = FileDescriptor(
            openat(state_->target.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (state_->staged.valid()) {
            state_->stagedName = name;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    throw systemFailure(UnzipStatus::WriteFailed, "utworzenie pliku tymczasowego", lastError());
}

void ExtractionTarget::write(const char* data, std::size_t size)
{
    if (state_->staged.writeAll(data, size))
        return;
    if (isDiskFull(lastError()))
        throw DiskFull{lastError()};
    throw systemFailure(UnzipStatus::WriteFailed, "zapis", lastError());
}

void ExtractionTarget::enterSubFolder(const std::string& name)
{
    state_->subFolder = openSubFolder(state_->folderFd, name);
    state_->folderFd = state_->subFolder.get();
}

void ExtractionTarget::commit(const std::string& name, std::optional<std::uint32_t> permissions,
                              std::optional<MemberTime> modified)
{
    // An existing file keeps its own name, whatever the case of the member's.
    const std::string finalName = findEntryIgnoringCase(state_->folderFd, name).value_or(name);

    mode_t mode = 0644;
    struct stat existing {};
    if (permissions)
        mode = static_cast<mode_t>(*permissions);
    else if (fstatat(state_->folderFd, finalName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISREG(existing.st_mode))
        mode = existing.st_mode & 0777;
    if (fchmod(state_->staged.get(), mode) != 0)
        throw systemFailure(UnzipStatus::WriteFailed, "ustawienie uprawnień", lastError());
    if (modified) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {modified->moment, 0}};
        if (futimens(state_->staged.get(), times) != 0)
            throw systemFailure(UnzipStatus::WriteFailed, "ustawienie czasu modyfikacji", lastError());
    }
    // Not flushed to disk first: a flush per file would cost every file of an
    // update a journal commit and a wait for the disk. Its write-back starts
    // now, though, without waiting for it, so that it overlaps the next
    // files' work and the flush before the update ends finds little left.
    // Only a hint: where the system does not take it, that flush does all.
    startWriteBack(state_->staged.get());
    if (state_->staged.close() != 0) {
        if (isDiskFull(lastError()))
            throw DiskFull{lastError()};
        throw systemFailure(UnzipStatus::WriteFailed, "zapis", lastError());
    }
    if (renameat(state_->target.get(), state_->stagedName.c_str(), state_->folderFd, finalName.c_str()) != 0)
        throw systemFailure(UnzipStatus::WriteFailed, "zmiana nazwy na " + finalName, lastError());
    state_->stagedName.clear();
}

}  // namespace updater::ziplib
