/*
 * Ties the Qt window to the folder guard, the settings, the log and the update session. The
 * constructor only connects the window's signals; load must succeed before show, and it creates
 * the log and session that those signals use. When the window unloads, the end of the log and the
 * onEnd_ callback follow, at once or through the notes window.
 */
#include "window_program.h"

#include "message_box_service.h"
#include "process_notes_viewer.h"
#include "program_folder.h"
#include "run_modes.h"
#include "session_log.h"
#include "update_session.h"
#include "window_notes_viewer.h"
#include "updater_version.h"

namespace updater {

WindowProgram::WindowProgram(std::string programFolder, std::map<std::string, std::string> environment,
                             MessageBoxService& boxes)
    : programFolder_(std::move(programFolder)), environment_(std::move(environment)), boxes_(boxes),
      guard_(programFolder_), window_(control_, wait_, boxes)
{
    // The wait is told first that the window is gone, before anything reports the end.
    QObject::connect(&window_, &UpdaterWindow::unloaded, &window_, [this] {
        wait_.windowGone();
        // log_ is still null if the load failed before opening it, and onEnd_ may be unset, so
        // both are checked.
        const auto end = [this] {
            if (log_)
                logEnd(*log_, exitStatus());
            if (onEnd_)
                onEnd_();
        };
        // With the updater's own notes window, the end is handed to whenClosed instead of being
        // run here.
        if (ownNotes_ != nullptr)
            ownNotes_->whenClosed(end);
        else
            end();
    });
    QObject::connect(&window_, &UpdaterWindow::okClicked, &window_, [this] {
        // There is no session until load has finished, so an earlier OK does nothing.
        if (session_)
            session_->pressOk();
    });
}

WindowProgram::~WindowProgram() = default;

bool WindowProgram::load()
{
    // A second updater, or a folder that cannot be made safe, ends the
    // program before the window exists for the user.
    if (const auto refusal = guard_.secure()) {
        boxes_.show(BoxKind::Error, refusal->text, kAppTitle, refusal->detail, nullptr);
        return false;
    }
    // Bad settings fail the load: the "Błąd" box, and no window is shown.
    const auto readSettings = [this] { settings_ = loadSettings(settingsPath(programFolder_), environment_); };
    if (!window_.load({version::kMajor, version::kMinor, version::kRevision}, readSettings)) {
        loadFailed_ = true;
        return false;
    }
    if (settings_.notesViewer.empty()) {
        auto own = std::make_unique<WindowNotesViewer>();
        // A plain pointer kept for the unload handler; notes_ owns the object. It stays null when
        // the settings name a viewer program.
        ownNotes_ = own.get();
        notes_ = std::move(own);
    } else {
        notes_ = std::make_unique<ProcessNotesViewer>(settings_.notesViewer);
    }
    // The log can be opened only now because it depends on the settings just read; the guard's
    // recovery happened earlier, so its line is added afterwards.
    log_ = openSessionLog(programFolder_, settings_);
    logStart(*log_, settings_, "okno");
    if (guard_.recoveryLine())
        log_->note(*guard_.recoveryLine());
    session_ = std::make_unique<UpdateSession>(programFolder_, settings_, control_, wait_, window_,
                                               window_, window_, *notes_, *log_);
    if (guard_.recoveryLine())
        window_.setProgressLine(*guard_.recoveryLine());
    return true;
}

void WindowProgram::show() { window_.showCentred(); }

int WindowProgram::exitStatus() const
{
    // Only a failed window load gives this status. A refused folder guard leaves loadFailed_ false
    // and session_ null, which ends in kExitNotCompleted below.
    if (loadFailed_)
        return kExitUsage;
    return session_ && session_->completed() ? kExitCompleted : kExitNotCompleted;
}

}  // namespace updater
