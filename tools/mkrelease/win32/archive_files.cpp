#include "archive_files.h"

#include <windows.h>

#include <stdlib.h>
#include <time.h>

#include <optional>

#include "publish_error.h"
#include "win32_files.h"

namespace updater {

zip_t* createArchive(const std::string& path)
{
    // libzip's own Win32 file by the wide long path: zip_open would take the
    // name in UTF-8 too, but only up to 260 characters.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = zip_source_win32w_create(win32::longPath(path).c_str(), 0, -1, &error);
    zip_t* archive = file != nullptr ? zip_open_from_source(file, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (archive == nullptr) {
        if (file != nullptr)
            zip_source_free(file);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw PublishError(text);
    }
    zip_error_fini(&error);
    return archive;
}

zip_source_t* fileSource(zip_t* archive, const std::string& path)
{
    return zip_source_win32w(archive, win32::longPath(path).c_str(), 0, -1);
}

std::time_t libzipModificationTime(std::time_t moment)
{
    // Windows' C library knows only the zone's rules of today, not those of
    // the moment's date, and reads TZ=Europe/Warsaw as a zone of its own (UTC
    // with American summer time). So its zone is made UTC, once for the
    // process (nothing else in mkrelease asks it for local time), and libzip
    // is given the moment's local time, by the zone's rules at that date, as
    // if it were UTC: localtime then gives exactly those fields.
    static const bool libraryZoneIsUtc = [] {
        _putenv("TZ=UTC0");
        _tzset();
        return true;
    }();
    static_cast<void>(libraryZoneIsUtc);

    const std::optional<FILETIME> universal = win32::fileTimeOf(moment);
    SYSTEMTIME universalFields{};
    SYSTEMTIME localFields{};
    FILETIME local{};
    // Only a moment that no calendar holds fails; planRelease refuses
    // those before any archive is written.
    if (!universal || !FileTimeToSystemTime(&*universal, &universalFields) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universalFields, &localFields) ||
        !SystemTimeToFileTime(&localFields, &local))
        return moment;
    constexpr long long kTicksPerSecond = 10000000;
    constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
    const unsigned long long ticks =
        (static_cast<unsigned long long>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    return static_cast<std::time_t>(static_cast<long long>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970);
}

}  // namespace updater
