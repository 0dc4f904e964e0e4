#include "output_folder.h"

#include <windows.h>

#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include "publish_error.h"
#include "utf8_paths.h"
#include "wide_text.h"
#include "win32_error.h"
#include "win32_files.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// Folders kept open between files: the folders of a release are visited in
// name order, so a few cover the next files.
constexpr std::size_t kMaxOpenFolders = 64;

// Splits "a/b/c" into "a/b" and "c"; a name without "/" has folder "".
std::pair<std::string, std::string> splitLast(const std::string& relative)
{
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string::npos)
        return {"", relative};
    return {relative.substr(0, slash), relative.substr(slash + 1)};
}

// Opens a folder to hold it: others may read and write in it, but not
// rename or delete it (nor, on NTFS, any folder above it) while it is held.
// A link or junction at `path` is opened itself when `followLinks` is false.
win32::Handle holdFolder(const std::wstring& path, bool followLinks)
{
    return win32::Handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                     nullptr));
}

// The long path of the file a handle leads to, every link on the way
// resolved; empty with GetLastError() set when the system cannot say.
std::wstring finalPath(HANDLE handle)
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        const bool fits = length < name.size();
        name.resize(length);
        if (fits)
            return name;
    }
}

}  // namespace

std::vector<std::string> outputObstacles(const fs::path& root, const std::vector<std::string>& files)
{
    std::vector<std::string> obstacles;
    const std::string rootText = pathToUtf8(root);
    // Folders already looked at, and whether the walk may go on below them.
    std::map<std::string, bool> passable;
    for (const auto& file : files) {
        for (std::size_t start = 0;;) {
            const std::size_t slash = file.find('/', start);
            const bool isFolder = slash != std::string::npos;
            const std::string relative = file.substr(0, isFolder ? slash : file.size());
            if (isFolder) {
                if (auto known = passable.find(relative); known != passable.end()) {
                    if (!known->second)
                        break;
                    start = slash + 1;
                    continue;
                }
            }
            // The attributes of the entry itself: a link or junction is not followed.
            const std::optional<DWORD> attributes = win32::attributesOf(rootText + "/" + relative);
            const bool isLink = attributes && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            const bool isDirectory = attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY);
            if (!isFolder) {
                if (isLink || isDirectory)
                    obstacles.push_back(windowsPath(relative) + " in the output folder is not a regular file "
                                                                "(a folder, symbolic link or junction)");
                break;
            }
            const bool isRealFolder = isDirectory && !isLink;
            passable[relative] = isRealFolder;
            if (!attributes)
                break;  // it and everything below it will be made
            if (isLink)
                obstacles.push_back(windowsPath(relative) +
                                    " in the output folder is a symbolic link or junction; it is not followed");
            else if (!isRealFolder)
                obstacles.push_back(windowsPath(relative) + " in the output folder is not a folder");
            if (!isRealFolder)
                break;
            start = slash + 1;
        }
    }
    return obstacles;
}

// The folders of the release held open, each by its final path: the root,
// whose path is resolved once, when it is opened, and every folder below it,
// made or opened by that path without following a link.
class OutputFolder::OpenFolders {
public:
    explicit OpenFolders(const fs::path& root)
    {
        const std::string shown = pathInMessages(root);
        std::error_code error;
        fs::create_directories(root, error);
        if (error)
            throw PublishError("cannot make the output folder " + shown + ": " + error.message());
        // The root itself may be reached through a link, as on POSIX; from
        // here on the folder it led to is used, by its own path.
        root_ = holdFolder(win32::longPath(pathToUtf8(root)), true);
        if (root_.valid())
            rootPath_ = finalPath(root_.get());
        if (rootPath_.empty()) {
            const DWORD cause = GetLastError();
            throw PublishError("cannot open the output folder " + shown + ": " + win32Message(cause));
        }
    }

    // Lets the folders held open go, when so many are held that the process
    // keeps more handles than it needs.
    void limitOpenFolders()
    {
        if (folders_.size() >= kMaxOpenFolders)
            folders_.clear();
    }

    // The long path of the folder `relative` ("" for the root), made when
    // missing, held open.
    const std::wstring& folder(const std::string& relative)
    {
        if (relative.empty())
            return rootPath_;
        if (auto known = folders_.find(relative); known != folders_.end())
            return known->second.path;
        const auto [parentName, name] = splitLast(relative);
        const std::wstring path = folder(parentName) + L"\\" + win32::toWide(name);
        // CreateDirectoryW makes nothing where any entry is, a link included.
        if (!CreateDirectoryW(path.c_str(), nullptr)) {
            const DWORD cause = GetLastError();
            if (cause != ERROR_ALREADY_EXISTS)
                throw PublishError("cannot make " + windowsPath(relative) + " in the output folder: " +
                                   win32Message(cause));
        }
        win32::Handle held = holdFolder(path, false);
        BY_HANDLE_FILE_INFORMATION facts{};
        if (!held.valid() || !GetFileInformationByHandle(held.get(), &facts)) {
            const DWORD cause = GetLastError();
            if (cause == ERROR_DIRECTORY)
                throw notAFolder(relative);
            throw PublishError("cannot open " + windowsPath(relative) + " in the output folder: " +
                               win32Message(cause));
        }
        if ((facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            throw notAFolder(relative);
        return folders_.emplace(relative, HeldFolder{path, std::move(held)}).first->second.path;
    }

private:
    static PublishError notAFolder(const std::string& relative)
    {
        return PublishError(windowsPath(relative) +
                            " in the output folder is not a folder (or is a symbolic link or junction, which is "
                            "not followed)");
    }

    struct HeldFolder {
        std::wstring path;
        win32::Handle handle;
    };

    win32::Handle root_;
    std::wstring rootPath_;
    std::map<std::string, HeldFolder> folders_;
};

OutputFolder::OutputFolder(const fs::path& root) : folders_(std::make_unique<OpenFolders>(root)) {}

OutputFolder::~OutputFolder() = default;

std::string OutputFolder::pinnedPath(const std::string& relative)
{
    folders_->limitOpenFolders();
    const auto [folderName, name] = splitLast(relative);
    return win32::fromWide(folders_->folder(folderName) + L"\\" + win32::toWide(name));
}

void OutputFolder::writeFile(const std::string& relative, std::string_view bytes)
{
    folders_->limitOpenFolders();
    const auto [folderName, name] = splitLast(relative);
    const std::wstring target = folders_->folder(folderName) + L"\\" + win32::toWide(name);
    const std::wstring temporary = target + L".part";
    const auto fail = [&](const std::string& what, DWORD cause) {
        DeleteFileW(temporary.c_str());
        return PublishError("cannot " + what + " " + windowsPath(relative) + " in the output folder: " +
                            win32Message(cause));
    };

    // A fresh file: one left behind might be a link to a file elsewhere
    // (DeleteFileW removes a link itself, never what it leads to).
    if (!DeleteFileW(temporary.c_str())) {
        const DWORD cause = GetLastError();
        if (cause != ERROR_FILE_NOT_FOUND)
            throw fail("replace", cause);
    }
    win32::Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        const DWORD cause = GetLastError();
        throw PublishError("cannot write " + windowsPath(relative) + " in the output folder: " + win32Message(cause));
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        // A write that takes nothing is no error by itself, but trying again would never end.
        const DWORD cause = !WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) ? GetLastError()
                            : written == 0                                                 ? ERROR_WRITE_FAULT
                                                                                           : ERROR_SUCCESS;
        if (cause != ERROR_SUCCESS) {
            file.close();
            throw fail("write", cause);
        }
        bytes.remove_prefix(written);
    }
    if (!file.close()) {
        const DWORD cause = GetLastError();
        throw fail("write", cause);
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD cause = GetLastError();
        throw fail("put in place", cause);
    }
}

}  // namespace updater
