#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error_regimes.h"
#include "notes_viewer.h"
#include "run_log.h"
#include "update_entry.h"
#include "update_run.h"

namespace updater {

class FtpTransferControl;
class TransferWaitLoop;
class UpdaterView;
struct Settings;

// What one start of the updater puts together behind a window (the real one
// or the unattended one): the transfer control, its wait, the state display,
// the file services and the OK action that runs the update.
class UpdateSession {
public:
    // `mode`: the whole update, or a check that stops after the selection.
    // Everything is shown on `view`, and what the user is shown, and what
    // the run does, goes into `log` too.
    UpdateSession(const std::string& programFolder, const Settings& settings, FtpTransferControl& control,
                  TransferWaitLoop& wait, UpdaterView& view, NotesViewer& notes, RunLog& log,
                  UpdateRun::Mode mode = UpdateRun::Mode::Update);
    ~UpdateSession();

    // The OK action; returns when it has ended.
    void pressOk();

    // Whether an update ran and reported "Aktualizacja zakończona".
    bool completed() const { return ran_ && outcome_ == RunOutcome::Completed; }

    // How the run ended; nothing when it never ran (the OK action failed
    // first, or the window went away).
    std::optional<RunOutcome> outcome() const { return ran_ ? std::optional(outcome_) : std::nullopt; }

    // The files the run selected, once it has run.
    const std::vector<UpdateEntry>& selection() const { return selection_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool ran_ = false;
    RunOutcome outcome_ = RunOutcome::StoppedOnError;
    std::vector<UpdateEntry> selection_;
};

// Shows nothing: the unattended mode starts no viewer.
class NoNotesViewer : public NotesViewer {
public:
    void show(const std::string&) override {}
};

}  // namespace updater
