/*
 * Reads, replaces and removes files so that a finished change survives a crash. A write fills a
 * temporary file, flushes it, renames it over the target and then flushes the folder; a removal
 * flushes the folder too. Failures are thrown, but a missing file is an ordinary result for both
 * reading and removing.
 */
#include "local_durable_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "case_lookup.h"
#include "file_descriptor.h"
#include "run_error.h"

namespace updater {
namespace {

std::string folderOf(const std::string& path)
{
    const std::string folder = splitLastComponent(path).first;
    return folder.empty() ? "." : folder;
}

void flushFolder(const std::string& folder)
{
    FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid() || fsync(fd.get()) != 0)
        throw fileError(errno, folder);
}

}  // namespace

std::optional<std::string> LocalDurableFiles::read(const std::string& path, std::size_t limit) const
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the type check below could
    // reject it.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw fileError(errno, path);
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0)
        throw fileError(errno, path);
    if (!S_ISREG(info.st_mode))
        throw RunError(ErrorNumber::PathFileAccess, path + " (to nie jest zwykły plik)");
    if (static_cast<std::size_t>(info.st_size) > limit)
        throw RunError(ErrorNumber::PathFileAccess, path + " (plik jest zbyt duży)");

    // The size may change after fstat: the reading is held to the limit too.
    std::optional<std::string> content = fd.readRest(limit);
    if (!content)
        throw fileError(errno, path);
    if (content->size() > limit)
        throw RunError(ErrorNumber::PathFileAccess, path + " (plik jest zbyt duży)");
    return content;
}

void LocalDurableFiles::write(const std::string& path, const std::string& content)
{
    const auto [folderPart, name] = splitLastComponent(path);
    const std::string folder = folderPart.empty() ? "." : folderPart;
    // In the target's own folder, so that the rename stays within one file system and replaces the
    // target in one step.
    std::string temporary = folder + "/." + name + ".tmp-XXXXXX";
    FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid())
        throw fileError(errno, folder);
    try {
        if (fchmod(fd.get(), 0644) != 0)
            throw fileError(errno, temporary);
        if (!fd.writeAll(content.data(), content.size()))
            throw fileError(errno, temporary);
        // The data must reach the disk before the rename, or a crash could leave the final name on
        // an incomplete file.
        if (fsync(fd.get()) != 0 || fd.close() != 0)
            throw fileError(errno, temporary);
        if (rename(temporary.c_str(), path.c_str()) != 0)
            throw fileError(errno, path);
    } catch (const RunError&) {
        unlink(temporary.c_str());
        throw;
    }
    // The rename is durable only once the folder is flushed. A failure here is thrown with the new
    // content already in place.
    flushFolder(folder);
}

void LocalDurableFiles::remove(const std::string& path)
{
    // A file already gone still leads to the folder flush, which makes an earlier removal durable.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        throw fileError(errno, path);
    flushFolder(folderOf(path));
}

void LocalDurableFiles::flushFileSystem(const std::string& folder)
{
    FileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid() || syncfs(fd.get()) != 0)
        throw fileError(errno, folder);
}

}  // namespace updater
