/*
 * Runs the updater in a Qt window from load to exit status. The window's load reads the settings,
 * the session is built from them, and OK starts the session; the unload ends the event loop, after
 * which the session tells whether the update completed.
 */
#include <QApplication>

#include "ftp_transfer_control.h"
#include "process_notes_viewer.h"
#include "qt_message_box_service.h"
#include "run_modes.h"
#include "settings.h"
#include "transfer_wait_loop.h"
#include "update_session.h"
#include "updater_version.h"
#include "updater_window.h"

namespace updater {

int runWithWindow(int& argc, char** argv, const std::string& programFolder)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the program ends when the window unloads

    FtpTransferControl control;
    TransferWaitLoop wait(control);
    QtMessageBoxService boxes;
    UpdaterWindow window(control, wait, boxes);

    // Bad settings fail the load: the "Błąd" box, and no window is shown.
    Settings settings;
    // Runs inside window.load and fills the local settings by reference, so whatever depends on
    // them is built only after the load has succeeded.
    const auto readSettings = [&] { settings = loadSettings(settingsPath(programFolder), processEnvironment()); };
    if (!window.load({version::kMajor, version::kMinor, version::kRevision}, readSettings))
        return kExitUsage;

    ProcessNotesViewer notes(settings.notesViewer);
    // Declared last, so it is destroyed before the window, control and wait it was given.
    UpdateSession session(programFolder, settings, control, wait, window, window.statusLine(), window.okButton(),
                          notes);
    QObject::connect(&window, &UpdaterWindow::okClicked, [&] { session.pressOk(); });
    QObject::connect(&window, &UpdaterWindow::unloaded, [&] {
        wait.windowGone();
        app.quit();
    });

    window.showCentred();
    app.exec();
    return session.completed() ? kExitCompleted : kExitNotCompleted;
}

}  // namespace updater
