#include "local_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "case_lookup.h"
#include "file_descriptor.h"
#include "file_times.h"
#include "mapped_reading.h"
#include "pe_version.h"
#include "run_error.h"

namespace updater {

namespace {

RunError notRegularFile(const std::string& path)
{
    return RunError(ErrorNumber::PathFileAccess, path + " (to nie jest zwykły plik)");
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A file read through its descriptor, byte for byte.
class DescriptorStream : public InputStream {
public:
    DescriptorStream(FileDescriptor fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

    std::size_t read(char* buffer, std::size_t size) override
    {
        const ssize_t got = fd_.readAll(buffer, size);
        if (got < 0)
            throw fileError(errno, path_);
        return static_cast<std::size_t>(got);
    }

    // A large rest is shown where it lies in the page cache rather than
    // copied out of it; a small one costs less to read than to map.
    void readEach(ByteSink& sink) override
    {
        constexpr off_t kMapFrom = 1 << 20;
        struct stat info {};
        const off_t position = lseek(fd_.get(), 0, SEEK_CUR);
        if (position < 0 || fstat(fd_.get(), &info) != 0)
            throw fileError(errno, path_);
        if (info.st_size - position < kMapFrom) {
            InputStream::readEach(sink);
            return;
        }
        const std::uint64_t reached = readMapped(fd_.get(), static_cast<std::uint64_t>(position), path_, sink);
        if (lseek(fd_.get(), static_cast<off_t>(reached), SEEK_SET) < 0)
            throw fileError(errno, path_);
        // What could not be mapped is read.
        InputStream::readEach(sink);
    }

private:
    FileDescriptor fd_;
    std::string path_;
};

// Opens a regular file for reading. FIFOs and devices are refused before a
// read could block on them (O_NONBLOCK only matters for those).
FileDescriptor openRegularFile(const std::string& path, struct stat& info)
{
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        throw fileError(errno, path);
    if (fstat(fd.get(), &info) != 0)
        throw fileError(errno, path);
    if (S_ISDIR(info.st_mode))
        throw fileError(EISDIR, path);
    if (!S_ISREG(info.st_mode))
        throw notRegularFile(path);
    return fd;
}

// Copies what is left of `from` into `to`. The kernel copies between the
// files itself where it can (no pass through this process's memory, few
// system calls); any refusal or failure there falls back to a plain loop of
// reads and writes from where it stopped, which names the file that fails.
// So does a kernel copy that finds nothing at all to copy, as some file
// systems report for files whose size they do not know in advance.
void copyContent(int from, const std::string& fromPath, int to, const std::string& toPath)
{
    constexpr std::size_t kKernelCopyBytes = std::size_t{1} << 30;
    bool copiedAny = false;
    for (;;) {
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, kKernelCopyBytes, 0);
        if (copied > 0) {
            copiedAny = true;
            continue;
        }
        if (copied == 0 && copiedAny)
            return;
        if (copied < 0 && errno == EINTR)
            continue;
        break;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = readAll(from, buffer, sizeof buffer);
        if (got < 0)
            throw fileError(errno, fromPath);
        if (!writeAll(to, buffer, static_cast<std::size_t>(got)))
            throw fileError(errno, toPath);
        if (static_cast<std::size_t>(got) < sizeof buffer)
            return;
    }
}

// Makes the folders of a resolved file path that do not exist yet. The
// components that exist were resolved already, so the missing ones are made
// with the names given.
void makeMissingFolders(const std::string& resolvedFile)
{
    const std::string folder = splitLastComponent(resolvedFile).first;
    if (folder.empty())
        return;
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            throw fileError(ENOTDIR, folder);
        return;
    }
    std::string prefix;
    std::size_t from = 0;
    while (from <= folder.size()) {
        std::size_t to = folder.find('/', from);
        if (to == std::string::npos)
            to = folder.size();
        prefix = folder.substr(0, to);
        from = to + 1;
        if (prefix.empty() || prefix.back() == '/')
            continue;
        if (mkdir(prefix.c_str(), 0777) == 0)
            continue;
        if (errno != EEXIST)
            throw fileError(errno, prefix);
        if (stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            throw fileError(ENOTDIR, prefix);
    }
}

// A temporary file that is removed unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder)
    {
        std::string pattern = joinPath(folder.empty() ? "." : folder, ".copy-XXXXXX");
        fd_ = FileDescriptor(mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd_.valid())
            throw fileError(errno, folder);
        path_ = pattern;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path_.empty())
            unlink(path_.c_str());
    }

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }

    // Closes and renames the file over `destination`.
    void commit(const std::string& destination)
    {
        if (fd_.close() != 0)
            throw fileError(errno, path_);
        if (rename(path_.c_str(), destination.c_str()) != 0)
            throw fileError(errno, destination);
        path_.clear();
    }

private:
    FileDescriptor fd_;
    std::string path_;
};

}  // namespace

std::string LocalFileSystem::resolve(const std::string& path) const
{
    return resolveIgnoringCase(path);
}

std::vector<std::string> LocalFileSystem::filesIn(const std::string& folderPath) const
{
    const std::string folder = folderPath.empty() ? "." : resolveIgnoringCase(folderPath);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        throw fileError(errno, folder);
    }
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (fstatat(dirfd(listing), name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
        errno = 0;
    }
    const int readError = errno;
    closedir(listing);
    if (readError != 0)
        throw fileError(readError, folder);

    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(joinPath(folder, name));
    return paths;
}

namespace {

// Whether a regular file is at the path as spelt.
bool regularFileAt(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    throw fileError(errno, path);
}

}  // namespace

bool LocalFileSystem::exists(const std::string& path) const
{
    return regularFileAt(resolve(path));
}

bool LocalFileSystem::existsAsSpelt(const std::string& path) const
{
    return regularFileAt(path);
}

bool LocalFileSystem::hasAnyFile(const std::string& folder) const
{
    return !filesIn(folder).empty();
}

std::string LocalFileSystem::versionText(const std::string& path) const
{
    return fileVersionText(resolve(path));
}

std::string LocalFileSystem::modificationTime(const std::string& path) const
{
    return localModificationTime(resolve(path));
}

std::unique_ptr<InputStream> LocalFileSystem::openForReading(const std::string& path) const
{
    const std::string resolved = resolve(path);
    struct stat info {};
    FileDescriptor fd = openRegularFile(resolved, info);
    return std::make_unique<DescriptorStream>(std::move(fd), resolved);
}

void LocalFileSystem::makeFolder(const std::string& path)
{
    const std::string resolved = resolve(path);
    if (mkdir(resolved.c_str(), 0777) != 0)
        throw fileError(errno, resolved);
}

void LocalFileSystem::copyReplacing(const std::string& source, const std::string& destination)
{
    // Not flushed to disk before the rename: a flush per copy costs every
    // file a journal commit and a wait for the disk.
    copyFile(source, destination, false);
}

void LocalFileSystem::copyFile(const std::string& source, const std::string& destination, bool durable)
{
    const std::string from = resolve(source);
    struct stat info {};
    FileDescriptor input = openRegularFile(from, info);

    const std::string to = resolve(destination);
    makeMissingFolders(to);
    TemporaryFile copy(splitLastComponent(to).first);
    copyContent(input.get(), from, copy.fd(), copy.path());
    // Only the permission bits: a copy made by another user must not carry
    // set-user-ID or set-group-ID.
    if (fchmod(copy.fd(), info.st_mode & 0777) != 0)
        throw fileError(errno, copy.path());
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (futimens(copy.fd(), times) != 0)
        throw fileError(errno, copy.path());
    if (durable && fsync(copy.fd()) != 0)
        throw fileError(errno, copy.path());
    copy.commit(to);
}

namespace {

void flushToDisk(const std::string& path, int flags)
{
    FileDescriptor fd(open(path.c_str(), flags | O_CLOEXEC));
    if (!fd.valid() || fsync(fd.get()) != 0)
        throw fileError(errno, path);
}

}  // namespace

void LocalFileSystem::keepReplacing(const std::string& source, const std::string& destination)
{
    const std::string from = resolve(source);
    struct stat info {};
    openRegularFile(from, info);  // only a regular file is kept
    const std::string to = resolve(destination);
    // A destination that is the source already (a link kept by an earlier,
    // interrupted run) is kept as it is: renaming a link over another link
    // of the same file does nothing and would leave the new link behind.
    struct stat kept {};
    if (lstat(to.c_str(), &kept) == 0 && kept.st_dev == info.st_dev && kept.st_ino == info.st_ino)
        return;
    makeMissingFolders(to);
    const std::string folder = splitLastComponent(to).first;

    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string linked = joinPath(folder.empty() ? "." : folder,
                                            ".keep-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
        if (link(from.c_str(), linked.c_str()) == 0) {
            const bool renamed = rename(linked.c_str(), to.c_str()) == 0;
            const int error = errno;
            unlink(linked.c_str());  // left only when the rename failed or did nothing
            if (!renamed)
                throw fileError(error, to);
            return;
        }
        if (errno != EEXIST)
            break;
    }
    copyFile(from, to, true);
    flushToDisk(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
}

namespace {

// Moves the file at `from` to `to`, both as found on disk, without replacing
// anything.
void moveFoundNoReplace(const std::string& from, const std::string& to)
{
    struct stat info {};
    if (lstat(from.c_str(), &info) != 0)
        throw fileError(errno, from);
    if (lstat(to.c_str(), &info) == 0)
        throw fileError(EEXIST, to);
    makeMissingFolders(to);

    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        throw fileError(errno, from + " -> " + to);
    // The file system cannot rename without replacing: a hard link fails on an
    // existing destination just as atomically.
    if (link(from.c_str(), to.c_str()) != 0)
        throw fileError(errno, from + " -> " + to);
    if (unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        throw fileError(error, from);
    }
}

}  // namespace

void LocalFileSystem::moveNoReplace(const std::string& source, const std::string& destination)
{
    // The resolved destination names an entry of any case, which the
    // no-replace rename would not see.
    moveFoundNoReplace(resolve(source), resolve(destination));
}

void LocalFileSystem::moveNoReplaceAsSpelt(const std::string& source, const std::string& destination)
{
    moveFoundNoReplace(resolve(source), destination);
}

void LocalFileSystem::deleteFile(const std::string& path)
{
    const std::string resolved = resolve(path);
    struct stat info {};
    if (stat(resolved.c_str(), &info) != 0)
        throw fileError(errno, resolved);
    if (S_ISDIR(info.st_mode))
        throw fileError(EISDIR, resolved);
    if (!S_ISREG(info.st_mode))
        throw notRegularFile(resolved);
    if (unlink(resolved.c_str()) != 0)
        throw fileError(errno, resolved);
}

void LocalFileSystem::deleteAllFiles(const std::string& folder)
{
    const std::vector<std::string> files = filesIn(folder);
    if (files.empty())
        throw RunError(ErrorNumber::FileNotFound, resolve(folder) + " (brak plików)");

    std::optional<RunError> firstFailure;
    for (const std::string& file : files) {
        if (unlink(file.c_str()) != 0 && !firstFailure)
            firstFailure = fileError(errno, file);
    }
    if (firstFailure)
        throw *firstFailure;
}

}  // namespace updater
