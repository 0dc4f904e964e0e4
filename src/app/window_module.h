#pragma once

#include <string>

#include "command_line.h"

namespace updater {

// Where the window lives in a module of its own (Qt's window on Linux), the
// updater calls it through this one function, exported under
// kWindowModuleEntry. Both sides come from the same build: the module is
// built into the updater's own file.
using WindowModuleEntry = int(int& argc, char** argv, const CommandLine& line, const std::string& programFolder);
inline constexpr const char* kWindowModuleEntry = "updater_window_run";

}  // namespace updater
