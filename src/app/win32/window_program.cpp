#include "window_program.h"

#include <chrono>

#include "process_notes_viewer.h"
#include "run_modes.h"
#include "update_session.h"
#include "updater_version.h"
#include "win32_message_box_service.h"

namespace updater {

WindowProgram::WindowProgram(std::string programFolder, std::map<std::string, std::string> environment,
                             Win32MessageBoxService& boxes)
    : boxes_(boxes),
      start_(std::move(programFolder), std::move(environment)),
      window_(control_, wait_, boxes, loop_)
{
    window_.setOnUnloaded([this] {
        wait_.windowGone();
        start_.end(exitStatus());
        ended_ = true;
    });
    window_.setOnOk([this] {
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
    notes_ = std::make_unique<ProcessNotesViewer>(settings.notesViewer.empty() ? kNotepad : settings.notesViewer);
    session_ = start_.openSession(control_, wait_, window_, *notes_, "okno");
    if (start_.recoveryLine())
        window_.setProgressLine(*start_.recoveryLine());
    return true;
}

int WindowProgram::run()
{
    window_.showCentred();
    // The program ends when the window has unloaded; every message wakes the
    // wait, the unload among them.
    while (!ended_)
        loop_.processEvents(std::chrono::seconds(1));
    return exitStatus();
}

int WindowProgram::exitStatus() const
{
    if (loadFailed_)
        return kExitUsage;
    return session_ && session_->completed() ? kExitCompleted : kExitNotCompleted;
}

}  // namespace updater
