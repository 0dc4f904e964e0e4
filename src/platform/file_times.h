#pragma once

#include <ctime>
#include <string>

namespace updater {

// Local time stamps, by the zone's rules at each moment's own date (a
// January moment in winter time, a July one in summer time), so that the same
// moment reads the same on Linux and on Windows in the same zone. One
// implementation for each system (posix/ and win32/file_times.cpp).

// A moment in local time as "yyyy-MM-dd hh:mm:ss" (hours 00 to 23). Throws
// RunError (Overflow) for a moment the calendar cannot hold.
std::string formatLocalTime(std::time_t moment);

// The file's last modification in local time, as formatLocalTime gives it.
// Throws RunError when the file cannot be examined.
std::string localModificationTime(const std::string& path);

}  // namespace updater
