#pragma once

#include <memory>
#include <string>

#include "error_regimes.h"
#include "notes_viewer.h"

namespace updater {

class FtpTransferControl;
class OkButton;
class StatusLine;
class TransferWaitLoop;
class WindowServices;
struct Settings;

// What one start of the updater puts together behind a window (the real one
// or the unattended one): the transfer control, its wait, the state display,
// the file services and the OK action that runs the update.
class UpdateSession {
public:
    UpdateSession(const std::string& programFolder, const Settings& settings, FtpTransferControl& control,
                  TransferWaitLoop& wait, WindowServices& window, StatusLine& statusLine, OkButton& okButton,
                  NotesViewer& notes);
    ~UpdateSession();

    // The OK action; returns when it has ended.
    void pressOk();

    // Whether an update ran and reported "Aktualizacja zakończona".
    bool completed() const { return ran_ && outcome_ == RunOutcome::Completed; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool ran_ = false;
    RunOutcome outcome_ = RunOutcome::StoppedOnError;
};

// Shows nothing: the unattended mode starts no viewer.
class NoNotesViewer : public NotesViewer {
public:
    void show(const std::string&) override {}
};

}  // namespace updater
