/*
 * Formats a moment, or a file's last modification, as local time such as 2024-03-09 07:05:00.
 */
#include "file_times.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "run_error.h"

namespace updater {

std::string formatLocalTime(std::time_t moment)
{
    std::tm parts{};
    // Only a moment whose year does not fit the calendar's fields fails.
    if (::localtime_r(&moment, &parts) == nullptr)
        throw RunError(ErrorNumber::Overflow, "czas " + std::to_string(moment));
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024-03. Widening first
    // keeps a huge year from overflowing int.
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d",
                  static_cast<long long>(parts.tm_year) + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string localModificationTime(const std::string& path)
{
    struct stat facts {};
    // stat follows a symbolic link, so the time is its target's.
    if (::stat(path.c_str(), &facts) != 0)
        throw fileError(errno, path);
    return formatLocalTime(facts.st_mtime);
}

}  // namespace updater
