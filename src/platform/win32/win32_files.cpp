/*
 * Prepares paths for Win32 calls and reads facts about the files they name. The functions that
 * touch the disk send their path through longPath, while pathKey and isAtOrBelow compare text
 * alone. A failed query gives an empty optional or an invalid Handle.
 */
#include "win32_files.h"

#include "text_case.h"
#include "wide_text.h"

namespace updater::win32 {

std::string pathKey(const std::string& path)
{
    std::string key = toUpper(path);
    for (char& c : key)
        if (c == '\\')
            c = '/';
    // A lone "/" is kept, so a root does not turn into an empty key.
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

bool isAtOrBelow(const std::string& key, const std::string& rootKey)
{
    // The character after the root must be "/": "C:/APP" covers "C:/APP/X" but not "C:/APPS".
    return key.rfind(rootKey, 0) == 0 && (key.size() == rootKey.size() || key[rootKey.size()] == '/');
}

std::wstring longPath(const std::string& path)
{
    std::wstring wide = toWide(path);
    // Windows does not translate "/" in a path of the long form, so this has to come before the
    // prefix.
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // The first call counts the closing null and the second does not, so a length of `needed` or
    // more means the path outgrew the buffer between the calls.
    if (length == 0 || length >= needed)
        return wide;
    full.resize(length);
    // This test must precede the next one, because a device path starts with two backslashes too.
    if (full.rfind(L"\\\\.\\", 0) == 0)
        return full;  // a device, which has no long form
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

Handle openForFacts(const std::string& path, bool followLinks)
{
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return Handle(CreateFileW(longPath(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                              nullptr));
}

std::optional<FileIdentity> identityOf(const std::string& path)
{
    const Handle file = openForFacts(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<DWORD> attributesOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(longPath(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return data.dwFileAttributes;
}

std::optional<FILETIME> fileTimeOf(std::time_t moment)
{
    // FILETIME counts 100-nanosecond intervals from 1601-01-01 (UTC).
    constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
    const long long seconds = static_cast<long long>(moment) + kSecondsFrom1601To1970;
    // The upper bound keeps the multiplication by 10,000,000 within 63 bits. A moment of 0 gives
    // 116444736000000000 ticks.
    if (seconds < 0 || seconds > 0x7FFFFFFFFFFFFFFFLL / 10000000)
        return std::nullopt;
    const unsigned long long ticks = static_cast<unsigned long long>(seconds) * 10000000ULL;
    FILETIME time{};
    time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

bool hasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

}  // namespace updater::win32
