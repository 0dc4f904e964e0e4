#pragma once

#include <ctime>
#include <string>

namespace updater {

// A moment in local time as "yyyy-MM-dd hh:mm:ss" (hours 00 to 23).
std::string formatLocalTime(std::time_t moment);

// The file's last modification in local time, as formatLocalTime gives it.
// Throws RunError when the file cannot be examined.
std::string localModificationTime(const std::string& path);

}  // namespace updater
