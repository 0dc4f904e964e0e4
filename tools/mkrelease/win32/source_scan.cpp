#include "source_scan.h"

#include <windows.h>

#include <vector>

#include "publish_error.h"
#include "utf8_paths.h"
#include "wide_text.h"
#include "win32_error.h"
#include "win32_files.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// Windows has no permission bits: every file is published as an ordinary
// file of a Linux publisher would be, so that the archives of the same files
// are the same from either system.
constexpr mode_t kOrdinaryFilePermissions = 0644;

// A FILETIME in whole seconds since 1970, rounded down as POSIX's st_mtime.
std::time_t secondsOf(const FILETIME& time)
{
    constexpr long long kTicksPerSecond = 10000000;
    constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
    const auto ticks =
        static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return static_cast<std::time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
}

// Finds (FindFirstFileExW) the entries of one folder, closed when it goes.
class FolderListing {
public:
    explicit FolderListing(const fs::path& folder)
        : find_(FindFirstFileExW(win32::longPath(pathToUtf8(folder / L"*")).c_str(), FindExInfoBasic, &entry_,
                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH))
    {
        error_ = find_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    ~FolderListing()
    {
        if (find_ != INVALID_HANDLE_VALUE)
            FindClose(find_);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The entry found, while there is one.
    const WIN32_FIND_DATAW* entry() const { return error_ == ERROR_SUCCESS ? &entry_ : nullptr; }
    // Moves on to the next entry.
    void next() { error_ = FindNextFileW(find_, &entry_) ? ERROR_SUCCESS : GetLastError(); }
    // Why the listing ended: ERROR_NO_MORE_FILES when it came to the end.
    DWORD error() const { return error_; }

private:
    WIN32_FIND_DATAW entry_{};
    HANDLE find_;
    DWORD error_ = ERROR_SUCCESS;
};

struct Walk {
    fs::path root;
    SourceScan scan;
    fs::path lastSeen;
};

void scanFolder(Walk& walk, const fs::path& folder, const RelativePath& below)
{
    FolderListing listing(folder);
    for (; listing.entry() != nullptr; listing.next()) {
        const WIN32_FIND_DATAW& found = *listing.entry();
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const fs::path location = folder / name;
        walk.lastSeen = location;
        RelativePath path = below;
        path.push_back(win32::fromWide(name));
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            walk.scan.problems.push_back(printableName(path) +
                                         " is a symbolic link or junction; links are not followed, put the file "
                                         "itself in the release");
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            scanFolder(walk, location, path);
        } else {
            walk.scan.files.push_back({std::move(path), location});
        }
    }
    // A folder with no entries at all (a drive's empty root) has none to find.
    if (listing.error() != ERROR_NO_MORE_FILES && listing.error() != ERROR_FILE_NOT_FOUND)
        throw PublishError("cannot read the source folder " + pathInMessages(walk.root) + " (at " +
                           pathInMessages(walk.lastSeen) + "): " + win32Message(listing.error()));
}

}  // namespace

SourceScan scanSource(const fs::path& root)
{
    Walk walk{root, {}, root};
    scanFolder(walk, root, {});
    return std::move(walk.scan);
}

SourceFileFacts sourceFileFacts(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(win32::longPath(path).c_str(), GetFileExInfoStandard, &data))
        throw win32Error(GetLastError(), path);
    const bool regular = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    return {regular, kOrdinaryFilePermissions, secondsOf(data.ftLastWriteTime)};
}

}  // namespace updater
