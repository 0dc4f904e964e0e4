#include <cstdio>

#include "ftp_transfer_control.h"
#include "json_line.h"
#include "process_setup.h"
#include "program_start.h"
#include "queue_event_loop.h"
#include "run_modes.h"
#include "settings.h"
#include "signal_watcher.h"
#include "transfer_wait_loop.h"
#include "unattended_window.h"
#include "update_session.h"

namespace updater {
namespace {

// What a check found: one JSON line per file that an update would replace.
int reportCheck(const UpdateSession& session)
{
    const auto outcome = session.outcome();
    if (outcome == RunOutcome::UpToDate)
        return kExitCompleted;
    if (outcome != RunOutcome::UpdateWaiting)
        return kExitNotCompleted;
    for (const UpdateEntry& file : session.selection()) {
        const std::string line =
            pendingFileJsonLine(file.name, file.localVersion, file.newVersion, file.missing) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    std::fflush(stdout);
    return kExitUpdateWaiting;
}

}  // namespace

int runUnattended(const CommandLine& line, const std::string& programFolder)
{
    keepRunningWithoutReader();
    QueueEventLoop loop;
    UnattendedWindow window(loop, line.retries);

    // A second updater, or a folder that cannot be made safe, ends the
    // program before anything else is read or changed.
    ProgramStart start(programFolder, processEnvironment());
    if (const auto refusal = start.secureFolder()) {
        window.showBox(BoxKind::Error, refusal->text, kAppTitle, refusal->detail);
        return kExitNotCompleted;
    }
    if (start.recoveryLine())
        window.setProgressLine(*start.recoveryLine());

    try {
        start.readSettings();
    } catch (const SettingsError& error) {
        std::fprintf(stderr, "updater: %s\n", error.what());
        return kExitUsage;
    }

    FtpTransferControl control(loop);
    TransferWaitLoop wait(control, loop);
    window.setUnloadSteps([&] {
        control.cancel();
        wait.windowGone();
    });
    NoNotesViewer notes;
    const UpdateRun::Mode mode = line.check ? UpdateRun::Mode::CheckOnly : UpdateRun::Mode::Update;
    const std::unique_ptr<UpdateSession> session = start.openSession(
        control, wait, window, notes, line.check ? "sprawdzenie (--check)" : "bez okna (--unattended)", mode);
    SignalWatcher stopSignals(loop, [&] { window.closeWindow(); });

    session->pressOk();
    // Where the window would stay open, it closes now: the program ends.
    window.closeWindow();
    const int status = line.check ? reportCheck(*session) : session->completed() ? kExitCompleted : kExitNotCompleted;
    start.end(status);
    return status;
}

}  // namespace updater
