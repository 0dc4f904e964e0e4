#pragma once

#include <string>

#include "command_line.h"

namespace updater {

// Exit statuses of the updater.
inline constexpr int kExitCompleted = 0;   // "Aktualizacja zakończona"
inline constexpr int kExitNotCompleted = 1;
inline constexpr int kExitUsage = 2;       // bad command line or settings
inline constexpr int kExitUpdateWaiting = 3;  // a check found files to update

// The updater with its window; returns the exit status.
int runWithWindow(int& argc, char** argv, const CommandLine& line, const std::string& programFolder);

// The unattended mode: no window, OK pressed at once; returns the exit status.
// With --check the run stops after the selection and reports it.
int runUnattended(const CommandLine& line, const std::string& programFolder);

}  // namespace updater
