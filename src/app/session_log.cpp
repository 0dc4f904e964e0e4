/*
 * Opens the log of a run with a filter that masks the password, and writes the first and the last
 * line of a start.
 */
#include "session_log.h"

#include "file_run_log.h"
#include "settings.h"
#include "transfer_failure.h"
#include "updater_version.h"

namespace updater {

std::unique_ptr<RunLog> openSessionLog(const std::string& programFolder, const Settings& settings)
{
    // The filter holds its own copy of the password, so the log does not depend on how long
    // settings lives.
    const std::string password = settings.connection.password;
    return std::make_unique<FileRunLog>(programFolder + "/updater.log",
                                        [password](std::string text) { return withoutSecret(std::move(text), password); });
}

void logStart(RunLog& log, const Settings& settings, const std::string& mode)
{
    const ConnectionSettings& c = settings.connection;
    // With two public keys the line ends in "wydania podpisane (kluczy: 2)"; with none that part
    // is left out.
    log.note(std::string("Start: updater ") + version::kText + ", " + mode + ", serwer " + c.host + ":" +
             std::to_string(c.port) + ", użytkownik " + c.user +
             (settings.publicKeys.empty() ? "" : ", wydania podpisane (kluczy: " + std::to_string(settings.publicKeys.size()) + ")"));
}

void logEnd(RunLog& log, int exitStatus)
{
    log.note("Koniec: kod wyjścia " + std::to_string(exitStatus));
}

}  // namespace updater
