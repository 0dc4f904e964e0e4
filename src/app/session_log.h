#pragma once

#include <memory>
#include <string>

#include "run_log.h"

namespace updater {

struct Settings;

// The log of this start, updater.log in the program folder, with the
// password masked in whatever is written. Never fails: a log that cannot be
// written keeps nothing.
std::unique_ptr<RunLog> openSessionLog(const std::string& programFolder, const Settings& settings);

// The first line of a start: the updater's version, how it runs, the server
// and the account (never the password).
void logStart(RunLog& log, const Settings& settings, const std::string& mode);

// The last line: the exit status.
void logEnd(RunLog& log, int exitStatus);

}  // namespace updater
