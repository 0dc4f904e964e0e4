#pragma once

#include <map>
#include <memory>
#include <string>

#include "ftp_transfer_control.h"
#include "program_start.h"
#include "transfer_wait_loop.h"
#include "win32_event_loop.h"
#include "win32_updater_window.h"

namespace updater {

class NotesViewer;
class UpdateSession;
class Win32MessageBoxService;

// The updater with its window on Windows, as the program puts it together:
// the event loop of the window's thread, the transfer control, its wait, the
// window over the given message box service, the settings that the window's
// load reads, and the update session behind OK. Make it on the thread that
// runs the window, once its WindowThread is there.
class WindowProgram {
public:
    // The program that shows the release notes unless [run] notes_viewer
    // names another.
    static constexpr const char* kNotepad = "Notepad.exe";

    // `environment` overrides updater.ini as the process environment does for
    // the program. `boxes` must outlive this object. Nothing runs until
    // load(). Throws std::runtime_error when the window or the transfer
    // control cannot be made.
    WindowProgram(std::string programFolder, std::map<std::string, std::string> environment,
                  Win32MessageBoxService& boxes);
    ~WindowProgram();

    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    // First the folder guard (the lock, the recovery of an interrupted
    // apply), then the window's load: banner, caption, updater.ini. Returns
    // false when either failed: its box has been shown and the window must
    // not be shown.
    bool load();

    // Shows the loaded window centred, with the focus on OK (OK starts the
    // update), and handles its events until it has unloaded, whatever closed
    // it. Returns the exit status.
    int run();

    // The exit status: 2 after a failed load, 0 once the update reported
    // "Aktualizacja zakończona", 1 otherwise (a refused folder guard too).
    int exitStatus() const;

    Win32UpdaterWindow& window() { return window_; }
    FtpTransferControl& control() { return control_; }
    Win32EventLoop& loop() { return loop_; }

private:
    bool ended_ = false;
    bool loadFailed_ = false;
    Win32MessageBoxService& boxes_;
    ProgramStart start_;

    Win32EventLoop loop_;
    FtpTransferControl control_{loop_};
    TransferWaitLoop wait_{control_, loop_};
    Win32UpdaterWindow window_;
    std::unique_ptr<NotesViewer> notes_;
    std::unique_ptr<UpdateSession> session_;
};

}  // namespace updater
