#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ftp_transfer_control.h"
#include "program_start.h"
#include "qt_event_loop.h"
#include "transfer_wait_loop.h"
#include "updater_window.h"

namespace updater {

class MessageBoxService;
class NotesViewer;
class UpdateSession;
class WindowNotesViewer;

// The updater with its window, as the program puts it together: the transfer
// control, its wait, the window over the given message box service, the
// settings that the window's load reads, and the update session behind OK.
// The Qt application must exist before it and outlive it.
class WindowProgram {
public:
    // `environment` overrides updater.ini as the process environment does for
    // the program. `boxes` must outlive this object. Nothing runs until load().
    WindowProgram(std::string programFolder, std::map<std::string, std::string> environment,
                  MessageBoxService& boxes);
    ~WindowProgram();

    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    // First the folder guard (the lock, the recovery of an interrupted
    // apply), then the window's load: banner, caption, updater.ini. Returns
    // false when either failed: its box has been shown and the window must
    // not be shown.
    bool load();

    // Shows the loaded window centred, with the focus on OK; OK starts the
    // update.
    void show();

    // Runs `onEnd` once the window has unloaded, whatever closed it, and the
    // release notes window it opened, if any, is closed too: the program
    // should end then. Set it before show().
    void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

    // The exit status: 2 after a failed load, 0 once the update reported
    // "Aktualizacja zakończona", 1 otherwise (a refused folder guard too).
    int exitStatus() const;

    UpdaterWindow& window() { return window_; }
    FtpTransferControl& control() { return control_; }

private:
    std::function<void()> onEnd_;
    bool loadFailed_ = false;
    MessageBoxService& boxes_;
    ProgramStart start_;

    QtEventLoop loop_;
    FtpTransferControl control_{loop_};
    TransferWaitLoop wait_{control_, loop_};
    UpdaterWindow window_;
    std::unique_ptr<NotesViewer> notes_;
    WindowNotesViewer* ownNotes_ = nullptr;  // notes_, when it is the updater's own window
    std::unique_ptr<UpdateSession> session_;
};

}  // namespace updater
