/*
 * Examines and writes the output folder on POSIX. outputObstacles only looks, with lstat;
 * OutputFolder works relative to folder descriptors, which OpenFolders opens one level at a time
 * and keeps in a map for the files that follow. pinnedPath and writeFile trim that map before they
 * look a folder up, not afterwards, because the descriptor they get must stay open while it is in
 * use.
 */
#include "output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "publish_error.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// Folders kept open between files: the folders of a release are visited in
// name order, so a few cover the next files.
constexpr std::size_t kMaxOpenFolders = 64;

std::string systemText(int error)
{
    return std::strerror(error);
}

// Splits "a/b/c" into "a/b" and "c"; a name without "/" has folder "".
std::pair<std::string, std::string> splitLast(const std::string& relative)
{
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string::npos)
        return {"", relative};
    return {relative.substr(0, slash), relative.substr(slash + 1)};
}

}  // namespace

std::vector<std::string> outputObstacles(const fs::path& root, const std::vector<std::string>& files)
{
    std::vector<std::string> obstacles;
    // Folders already looked at, and whether the walk may go on below them.
    std::map<std::string, bool> passable;
    for (const auto& file : files) {
        // start marks the next component, while relative reaches back to the beginning: for
        // "a/b/c" the rounds look at "a", "a/b" and "a/b/c".
        for (std::size_t start = 0;;) {
            const std::size_t slash = file.find('/', start);
            const bool isFolder = slash != std::string::npos;
            const std::string relative = file.substr(0, isFolder ? slash : file.size());
            if (isFolder) {
                // A folder shared by several files is examined and reported once; a stored false
                // ends this file's walk without a second message.
                if (auto known = passable.find(relative); known != passable.end()) {
                    if (!known->second)
                        break;
                    start = slash + 1;
                    continue;
                }
            }
            struct stat facts {};
            // lstat describes a link itself, not its target, which is what lets S_ISLNK below see
            // it. When the root is missing the call fails for each path, so no message arises.
            const bool exists = ::lstat((root / relative).c_str(), &facts) == 0;
            if (!isFolder) {
                if (exists && !S_ISREG(facts.st_mode))
                    obstacles.push_back(relative + " in the output folder is not a regular file "
                                                   "(a folder, symbolic link or special file)");
                break;
            }
            const bool isRealFolder = exists && S_ISDIR(facts.st_mode);
            // A missing folder is stored as false too, so other files below it stop here early.
            passable[relative] = isRealFolder;
            if (!exists)
                break;  // it and everything below it will be made
            if (S_ISLNK(facts.st_mode))
                obstacles.push_back(relative + " in the output folder is a symbolic link; it is not followed");
            else if (!isRealFolder)
                obstacles.push_back(relative + " in the output folder is not a folder");
            if (!isRealFolder)
                break;
            start = slash + 1;
        }
    }
    return obstacles;
}

// The folders of the release held open by descriptor: the root, and every
// folder below it made or opened through its parent without following a link.
class OutputFolder::OpenFolders {
public:
    // The root is opened without O_NOFOLLOW, so it may itself be a link to a folder; links are
    // refused only below it. Both throws come while no descriptor is held, which matters because
    // the destructor does not run for a constructor that throws.
    explicit OpenFolders(const fs::path& root)
    {
        std::error_code error;
        fs::create_directories(root, error);
        if (error)
            throw PublishError("cannot make the output folder " + root.string() + ": " + error.message());
        rootFd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd_ < 0)
            throw PublishError("cannot open the output folder " + root.string() + ": " + systemText(errno));
    }

    ~OpenFolders()
    {
        for (const auto& [name, fd] : folders_)
            ::close(fd);
        ::close(rootFd_);
    }

    // A copy would close the same descriptors a second time.
    OpenFolders(const OpenFolders&) = delete;
    OpenFolders& operator=(const OpenFolders&) = delete;

    // Closes the folders held open, when so many are that the process might
    // run out of descriptors.
    void limitOpenFolders()
    {
        // The limit is a trigger, not a cap: one call of folder adds an entry for each level not
        // yet open, so the map can pass 64 before the next call empties it. The root stays open.
        // Descriptors handed out earlier, and paths made from them, are dead after this.
        if (folders_.size() < kMaxOpenFolders)
            return;
        for (const auto& [name, fd] : folders_)
            ::close(fd);
        folders_.clear();
    }

    // The open folder `relative` ("" for the root), made when missing.
    int folder(const std::string& relative)
    {
        if (relative.empty())
            return rootFd_;
        if (auto known = folders_.find(relative); known != folders_.end())
            return known->second;
        // Parents are opened first: "qv_1/data" opens "qv_1" from the root's descriptor, then
        // "data" from that one. Each openat gets a single name because O_NOFOLLOW guards only the
        // last component of a path.
        const auto [parentName, name] = splitLast(relative);
        const int parent = folder(parentName);
        // EEXIST is accepted whatever holds the name; the openat below decides whether it is a
        // real folder.
        if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST)
            throw PublishError("cannot make " + relative + " in the output folder: " + systemText(errno));
        const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int cause = errno;
            // With O_DIRECTORY and O_NOFOLLOW together a link may give either error, so both share
            // one message.
            if (cause == ELOOP || cause == ENOTDIR)
                throw PublishError(relative + " in the output folder is not a folder (or is a symbolic link, "
                                              "which is not followed)");
            throw PublishError("cannot open " + relative + " in the output folder: " + systemText(cause));
        }
        folders_.emplace(relative, fd);
        return fd;
    }

private:
    int rootFd_ = -1;
    // Keyed by the full path below the root. The map owns its descriptors: they are closed by
    // limitOpenFolders or the destructor, not by callers of folder.
    std::map<std::string, int> folders_;
};

OutputFolder::OutputFolder(const fs::path& root) : folders_(std::make_unique<OpenFolders>(root)) {}

OutputFolder::~OutputFolder() = default;

std::string OutputFolder::pinnedPath(const std::string& relative)
{
    folders_->limitOpenFolders();
    const auto [folderName, name] = splitLast(relative);
    // Descriptor 7 and the name "x.zip" give "/proc/self/fd/7/x.zip", which the kernel resolves
    // through the open folder even after that folder is renamed. The path has this meaning only
    // inside this process and while the descriptor is open.
    return "/proc/self/fd/" + std::to_string(folders_->folder(folderName)) + "/" + name;
}

void OutputFolder::writeFile(const std::string& relative, std::string_view bytes)
{
    folders_->limitOpenFolders();
    const auto [folderName, name] = splitLast(relative);
    const int parent = folders_->folder(folderName);
    const std::string temporary = name + ".part";
    const auto fail = [&](const std::string& what, int cause) {
        ::unlinkat(parent, temporary.c_str(), 0);
        return PublishError("cannot " + what + " " + relative + " in the output folder: " + systemText(cause));
    };

    // A fresh file: one left behind might be a link to a file elsewhere.
    if (::unlinkat(parent, temporary.c_str(), 0) != 0 && errno != ENOENT)
        throw fail("replace", errno);
    // O_EXCL fails if the name has reappeared since the unlinkat above. That failure does not go
    // through fail, since whatever holds the name was not made here.
    const int fd = ::openat(parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
    if (fd < 0)
        throw PublishError("cannot write " + relative + " in the output folder: " + systemText(errno));
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            // Kept before close, which may change errno.
            const int cause = errno;
            ::close(fd);
            throw fail("write", cause);
        }
        // A write may take only part of the bytes; the rest goes out in the next round.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0)
        throw fail("write", errno);
    // Both names lie in the same open folder, so the rename replaces the old file atomically. A
    // link at the target name is replaced itself, not followed.
    if (::renameat(parent, temporary.c_str(), parent, name.c_str()) != 0)
        throw fail("put in place", errno);
}

}  // namespace updater
