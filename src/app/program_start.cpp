/*
 * Carries the folder guard, the settings and the log of one start from step to step. openSession
 * opens the log with the settings that readSettings stored and notes what the guard recovered, so
 * both earlier steps must have run by then. The session it returns refers to the log held here.
 */
#include "program_start.h"

#include "program_folder.h"
#include "session_log.h"
#include "update_session.h"

namespace updater {

ProgramStart::ProgramStart(std::string programFolder, std::map<std::string, std::string> environment)
    : programFolder_(std::move(programFolder)), environment_(std::move(environment)), guard_(programFolder_)
{
}

ProgramStart::~ProgramStart() = default;

const Settings& ProgramStart::readSettings()
{
    settings_ = loadSettings(settingsPath(programFolder_), environment_);
    return settings_;
}

std::unique_ptr<UpdateSession> ProgramStart::openSession(FtpTransferControl& control, TransferWaitLoop& wait,
                                                         UpdaterView& view, NotesViewer& notes,
                                                         const std::string& modeName, UpdateRun::Mode mode)
{
    log_ = openSessionLog(programFolder_, settings_);
    logStart(*log_, settings_, modeName);
    if (guard_.recoveryLine())
        log_->note(*guard_.recoveryLine());
    return std::make_unique<UpdateSession>(programFolder_, settings_, control, wait, view, notes, *log_, mode);
}

void ProgramStart::end(int exitStatus)
{
    // A start that ended before openSession has no log, and then nothing is written.
    if (log_)
        logEnd(*log_, exitStatus);
}

}  // namespace updater
