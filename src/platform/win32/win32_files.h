#pragma once

#include <windows.h>

#include <ctime>
#include <optional>
#include <string>
#include <utility>

// Small pieces that the Win32 file layer shares: the long form of a path,
// an owned HANDLE, file identities and times.
namespace updater::win32 {

// The path for a ...W call: a UTF-8 path with "/" or "\" made absolute
// (GetFullPathNameW, which also takes "." and ".." out) and given the long
// form, "\\?\C:\..." or "\\?\UNC\server\share\...", so that no length limit
// of 260 characters applies. A path in the long form already is kept, its
// "/" turned into "\".
std::wstring longPath(const std::string& path);

// Owns one HANDLE and closes it when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Closes the handle; false (GetLastError() set) when CloseHandle fails.
    bool close()
    {
        if (!valid())
            return true;
        return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
    }

private:
    void reset()
    {
        if (valid())
            CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens a path to look at it (attributes, identity, times): no access to its
// data is asked, so a file that another program holds opens too, and so
// does a folder. A link or another reparse point is opened itself, not
// followed, when `followLinks` is false. Invalid handle on failure.
Handle openForFacts(const std::string& path, bool followLinks = true);

// The one file a handle leads to: the same for every hard link of it.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`; nothing when it cannot be opened.
std::optional<FileIdentity> identityOf(const std::string& path);

// The attributes of the path itself (a link not followed), or nothing with
// GetLastError() set.
std::optional<DWORD> attributesOf(const std::string& path);

// A moment in seconds since 1970 (UTC) as a FILETIME; nothing when it lies
// before 1601.
std::optional<FILETIME> fileTimeOf(std::time_t moment);

// A path as comparisons of paths take it: "/" between names, no "/" at the
// end, upper-cased as names are compared on Windows.
std::string pathKey(const std::string& path);

// Whether the path of `key` is the one of `rootKey` or lies below it (both
// from pathKey).
bool isAtOrBelow(const std::string& key, const std::string& rootKey);

// Whether a name holds a character that Windows never allows in a file name
// and that a pattern call (FindFirstFile) would read as a wildcard.
bool hasWildcard(const std::string& name);

}  // namespace updater::win32
