#pragma once

#include <string>

namespace updater {

// The real folder of the running executable, symbolic links resolved, without
// a trailing separator. Throws std::runtime_error when it cannot be found.
std::string programFolder();

// The settings file beside the updater: `programFolder` + "/updater.ini".
inline std::string settingsPath(const std::string& programFolder) { return programFolder + "/updater.ini"; }

}  // namespace updater
