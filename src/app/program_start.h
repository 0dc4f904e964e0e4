#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "folder_guard.h"
#include "run_log.h"
#include "settings.h"
#include "update_run.h"

namespace updater {

class FtpTransferControl;
class NotesViewer;
class TransferWaitLoop;
class UpdateSession;
class UpdaterView;

// The start of the updater, the same whatever shows it (the window or the
// unattended mode): the folder guard, the settings, the log, then the
// session behind OK. Each mode calls the steps in this order and reports a
// failure its own way; a step is called once.
class ProgramStart {
public:
    // `environment` overrides updater.ini as the process environment does.
    ProgramStart(std::string programFolder, std::map<std::string, std::string> environment);
    ~ProgramStart();

    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    // 1. Takes the folder lock that keeps a second updater out, then undoes
    // an apply that was interrupted. Returns the refusal that must end the
    // program, or nothing. The lock is held while this object lives.
    std::optional<FolderGuard::Refusal> secureFolder() { return guard_.secure(); }

    // What the recovery put back, for the progress line; nothing when there
    // was nothing to recover.
    const std::optional<std::string>& recoveryLine() const { return guard_.recoveryLine(); }

    // 2. Reads updater.ini beside the updater, overridden by the environment.
    // Throws SettingsError.
    const Settings& readSettings();
    const Settings& settings() const { return settings_; }

    // 3. Opens the log of this start (its first line names `modeName`; then
    // what the recovery did), and 4. makes the session behind OK over
    // `view`. The session must not outlive this object nor the references.
    std::unique_ptr<UpdateSession> openSession(FtpTransferControl& control, TransferWaitLoop& wait,
                                               UpdaterView& view, NotesViewer& notes, const std::string& modeName,
                                               UpdateRun::Mode mode = UpdateRun::Mode::Update);

    // Writes the exit status as the log's last line, when a log was opened.
    void end(int exitStatus);

private:
    std::string programFolder_;
    std::map<std::string, std::string> environment_;
    FolderGuard guard_;
    Settings settings_;
    std::unique_ptr<RunLog> log_;
};

}  // namespace updater
