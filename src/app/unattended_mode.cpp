#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "folder_guard.h"
#include "ftp_transfer_control.h"
#include "program_folder.h"
#include "run_modes.h"
#include "settings.h"
#include "signal_watcher.h"
#include "transfer_wait_loop.h"
#include "unattended_window.h"
#include "update_session.h"

namespace updater {

int runUnattended(int& argc, char** argv, const CommandLine& line, const std::string& programFolder)
{
    // A reader that goes away (a script's pipe closed early) must not end the
    // program half-way through an installation: the writes fail and are
    // passed over. No other program is started in this mode to inherit this.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    UnattendedWindow window(line.retries);

    // A second updater, or a folder that cannot be made safe, ends the
    // program before anything else is read or changed.
    FolderGuard guard(programFolder);
    if (const auto refusal = guard.secure()) {
        window.showBox(BoxKind::Error, refusal->text, kAppTitle);
        return kExitNotCompleted;
    }
    if (guard.recoveryLine())
        window.setProgressLine(*guard.recoveryLine());

    Settings settings;
    try {
        settings = loadSettings(settingsPath(programFolder), processEnvironment());
    } catch (const SettingsError& error) {
        std::fprintf(stderr, "updater: %s\n", error.what());
        return kExitUsage;
    }

    FtpTransferControl control;
    TransferWaitLoop wait(control);
    window.setUnloadSteps([&] {
        control.cancel();
        wait.windowGone();
    });
    NoNotesViewer notes;
    UpdateSession session(programFolder, settings, control, wait, window, window, window, notes);
    SignalWatcher stopSignals([&] { window.closeWindow(); });

    QTimer::singleShot(0, &app, [&] {
        session.pressOk();
        // Where the window would stay open, it closes now: the program ends.
        window.closeWindow();
        app.quit();
    });
    app.exec();
    return session.completed() ? kExitCompleted : kExitNotCompleted;
}

}  // namespace updater
