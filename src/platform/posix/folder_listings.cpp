#include "folder_listings.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <unordered_map>

#include "file_descriptor.h"
#include "text_case.h"

namespace updater {
namespace {

// An update touches a handful of folders; past this many, the kept listings
// are dropped and kept again from scratch.
constexpr std::size_t kMaxKeptFolders = 64;

constexpr std::uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// Whether the folder lies on a local file system, where the kernel notices
// every change to it. On network and user-space file systems a change made
// elsewhere comes without a notice.
bool noticesCoverEveryChange(int folderFd)
{
    struct statfs info {};
    if (fstatfs(folderFd, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// Whether `name` upper-cased is `wantedUpper`. Most names are ASCII, whose
// upper case is ASCII's: they are compared in place, without a copy, since a
// read of a folder compares every entry.
bool upperCaseEquals(std::string_view name, std::string_view wantedUpper)
{
    bool ascii = true;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii)
        return toUpper(name) == wantedUpper;
    if (name.size() != wantedUpper.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != wantedUpper[i])
            return false;
    }
    return true;
}

// Calls `visit` with the name of every entry of the open folder but "." and
// "..". Takes ownership of `fd`. False when the folder cannot be read whole.
template <typename Visit>
bool readFolder(int fd, Visit&& visit)
{
    DIR* folder = fdopendir(fd);
    if (folder == nullptr) {
        close(fd);
        return false;
    }
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            visit(name);
        errno = 0;
    }
    const bool whole = errno == 0;
    closedir(folder);
    return whole;
}

// The first entry in byte order whose upper-cased name is `wantedUpper`, read
// from the folder itself. Takes ownership of `fd`.
std::optional<std::string> scanFolder(int fd, const std::string& wantedUpper)
{
    std::optional<std::string> best;
    readFolder(fd, [&](std::string_view name) {
        // std::string compares as unsigned bytes, which is byte order.
        if (upperCaseEquals(name, wantedUpper) && (!best || name < *best))
            best = std::string(name);
    });
    return best;
}

// The names of one folder, as read and then changed by its notices.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    // The entries by their upper-cased names; a set keeps them in byte order.
    std::unordered_map<std::string, std::set<std::string>> byUpper;

    void add(const std::string& name) { byUpper[toUpper(name)].insert(name); }

    void remove(const std::string& name)
    {
        const auto found = byUpper.find(toUpper(name));
        if (found == byUpper.end())
            return;
        found->second.erase(name);
        if (found->second.empty())
            byUpper.erase(found);
    }

    std::optional<std::string> first(const std::string& wantedUpper) const
    {
        const auto found = byUpper.find(wantedUpper);
        if (found == byUpper.end())
            return std::nullopt;
        return *found->second.begin();
    }
};

class KeptListings {
public:
    // The answer for the folder `folder` describes; `openFolder` opens it
    // when its listing is not kept yet.
    template <typename Open>
    std::optional<std::string> lookUp(const struct stat& folder, const std::string& wantedUpper, Open&& openFolder)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        takeNotices();
        if (const Listing* kept = find(folder))
            return kept->first(wantedUpper);

        FileDescriptor fd(openFolder());
        struct stat opened {};
        if (!fd.valid() || fstat(fd.get(), &opened) != 0)
            return std::nullopt;
        // Watched before it is read: a change while it is read comes as a
        // notice as well, and a notice applied twice changes nothing.
        const int watch = startWatching(fd.get());
        if (watch < 0)
            return scanFolder(fd.release(), wantedUpper);
        Listing listing;
        listing.device = opened.st_dev;
        listing.inode = opened.st_ino;
        if (!readFolder(fd.release(), [&](std::string_view name) { listing.add(std::string(name)); })) {
            inotify_rm_watch(notices_, watch);
            return std::nullopt;
        }
        return (byWatch_[watch] = std::move(listing)).first(wantedUpper);
    }

private:
    const Listing* find(const struct stat& folder) const
    {
        for (const auto& [watch, listing] : byWatch_) {
            if (listing.device == folder.st_dev && listing.inode == folder.st_ino)
                return &listing;
        }
        return nullptr;
    }

    // A watch on the open folder, or -1 when it cannot or should not have one.
    int startWatching(int folderFd)
    {
        if (!noticesCoverEveryChange(folderFd))
            return -1;
        if (byWatch_.size() >= kMaxKeptFolders)
            dropAll();
        if (notices_ < 0)
            notices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notices_ < 0)
            return -1;
        // The watch must be on the folder that was opened, not on whatever
        // its path names by now.
        char path[48];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", folderFd);
        return inotify_add_watch(notices_, path, kWatchedChanges);
    }

    // Applies every notice that has come since the last look-up.
    void takeNotices()
    {
        if (notices_ < 0)
            return;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t got = read(notices_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                if (got == 0 || errno != EAGAIN)
                    dropAll();
                return;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
                // Notices were lost: no listing can be trusted any more.
                if ((notice->mask & IN_Q_OVERFLOW) != 0) {
                    dropAll();
                    return;
                }
                apply(*notice);
            }
        }
    }

    void apply(const inotify_event& notice)
    {
        const auto kept = byWatch_.find(notice.wd);
        if (kept == byWatch_.end())
            return;
        if ((notice.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0) {
            byWatch_.erase(kept);
            return;
        }
        if (notice.len == 0)
            return;
        const std::string name = notice.name;  // padded with NULs
        if ((notice.mask & (IN_CREATE | IN_MOVED_TO)) != 0)
            kept->second.add(name);
        else if ((notice.mask & (IN_DELETE | IN_MOVED_FROM)) != 0)
            kept->second.remove(name);
    }

    // Closing the notices removes every watch with them.
    void dropAll()
    {
        if (notices_ >= 0)
            close(notices_);
        notices_ = -1;
        byWatch_.clear();
    }

    std::mutex mutex_;
    int notices_ = -1;
    std::unordered_map<int, Listing> byWatch_;
};

// Never destroyed: a look-up may still run on another thread while the
// process exits.
KeptListings& keptListings()
{
    static KeptListings* const listings = new KeptListings;
    return *listings;
}

}  // namespace

std::optional<std::string> entryMatchingUpper(int folderFd, const std::string& wantedUpper)
{
    struct stat folder {};
    if (fstat(folderFd, &folder) != 0 || !S_ISDIR(folder.st_mode))
        return std::nullopt;
    return keptListings().lookUp(folder, wantedUpper,
                                 [&] { return openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

std::optional<std::string> entryMatchingUpper(const std::string& folderPath, const std::string& wantedUpper)
{
    const char* path = folderPath.empty() ? "." : folderPath.c_str();
    struct stat folder {};
    if (stat(path, &folder) != 0 || !S_ISDIR(folder.st_mode))
        return std::nullopt;
    return keptListings().lookUp(folder, wantedUpper, [&] { return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

}  // namespace updater
