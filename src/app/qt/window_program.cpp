/*
 * Joins the start steps, the window and the update session into one program. load() takes the
 * steps in order and leaves a session behind, which the OK button then presses. When the window
 * unloads, the wait is told, the updater's own notes window is waited for if there is one, the
 * exit status goes to the log and onEnd_ is called.
 */
#include "window_program.h"

#include "message_box_service.h"
#include "process_notes_viewer.h"
#include "run_modes.h"
#include "update_session.h"
#include "window_notes_viewer.h"
#include "updater_version.h"

namespace updater {

WindowProgram::WindowProgram(std::string programFolder, std::map<std::string, std::string> environment,
                             MessageBoxService& boxes)
    : boxes_(boxes), start_(std::move(programFolder), std::move(environment)), window_(control_, wait_, boxes)
{
    QObject::connect(&window_, &UpdaterWindow::unloaded, &window_, [this] {
        wait_.windowGone();
        const auto end = [this] {
            start_.end(exitStatus());
            if (onEnd_)
                onEnd_();
        };
        // With an outside viewer program ownNotes_ stays null, and the end comes at once.
        if (ownNotes_ != nullptr)
            ownNotes_->whenClosed(end);
        else
            end();
    });
    QObject::connect(&window_, &UpdaterWindow::okClicked, &window_, [this] {
        if (session_)
            session_->pressOk();
    });
}

WindowProgram::~WindowProgram() = default;

bool WindowProgram::load()
{
    // A second updater, or a folder that cannot be made safe, ends the
    // program before the window exists for the user.
    if (const auto refusal = start_.secureFolder()) {
        boxes_.show(BoxKind::Error, refusal->text, kAppTitle, refusal->detail, nullptr);
        return false;
    }
    // Bad settings fail the load: the "Błąd" box, and no window is shown.
    const auto readSettings = [this] { start_.readSettings(); };
    if (!window_.load({version::kMajor, version::kMinor, version::kRevision}, readSettings)) {
        loadFailed_ = true;
        return false;
    }
    const Settings& settings = start_.settings();
    if (settings.notesViewer.empty()) {
        auto own = std::make_unique<WindowNotesViewer>();
        // The plain pointer keeps the concrete type, which has whenClosed; notes_ owns the object.
        ownNotes_ = own.get();
        notes_ = std::move(own);
    } else {
        notes_ = std::make_unique<ProcessNotesViewer>(settings.notesViewer);
    }
    session_ = start_.openSession(control_, wait_, window_, *notes_, "okno");
    // The recovery ran in secureFolder, before the window was loaded, so its line can be shown
    // only now.
    if (start_.recoveryLine())
        window_.setProgressLine(*start_.recoveryLine());
    return true;
}

void WindowProgram::show() { window_.showCentred(); }

int WindowProgram::exitStatus() const
{
    // Tested first, because a failed load leaves no session and would otherwise come out as 1
    // instead of 2.
    if (loadFailed_)
        return kExitUsage;
    return session_ && session_->completed() ? kExitCompleted : kExitNotCompleted;
}

}  // namespace updater
