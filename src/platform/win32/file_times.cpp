#include "file_times.h"

#include <windows.h>

#include <cstdio>
#include <optional>

#include "run_error.h"
#include "win32_error.h"
#include "win32_files.h"

namespace updater {

namespace {

// A moment (UTC) in the local time of the system's zone, by the zone's rules
// for that moment's year: a January moment in winter time, a July one in
// summer time, whatever today's offset is.
std::optional<SYSTEMTIME> localTimeOf(const FILETIME& moment)
{
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    // The zone's rules (its summer-time dates) applied at the moment's own
    // date; FileTimeToLocalFileTime would apply today's offset instead.
    if (!FileTimeToSystemTime(&moment, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return std::nullopt;
    return local;
}

std::string formatted(const SYSTEMTIME& time)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond);
    return text;
}

}  // namespace

std::string formatLocalTime(std::time_t moment)
{
    const std::optional<FILETIME> time = win32::fileTimeOf(moment);
    const std::optional<SYSTEMTIME> local = time ? localTimeOf(*time) : std::nullopt;
    // Only a moment that the calendar's fields cannot hold fails.
    if (!local)
        throw RunError(ErrorNumber::Overflow, "czas " + std::to_string(moment));
    return formatted(*local);
}

std::string localModificationTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(win32::longPath(path).c_str(), GetFileExInfoStandard, &data))
        throw win32Error(GetLastError(), path);
    const std::optional<SYSTEMTIME> local = localTimeOf(data.ftLastWriteTime);
    if (!local)
        throw RunError(ErrorNumber::Overflow, windowsPath(path));
    return formatted(*local);
}

}  // namespace updater
