/*
 * Bundles references to the run's outside collaborators so that the phases reach them through one
 * value. It owns none of them: copying it copies the references, so the objects must outlive every
 * UpdateRun and RunState holding a copy.
 */
#pragma once

#include "durable_files.h"
#include "file_actions.h"
#include "failure_cause.h"
#include "file_facts.h"
#include "notes_viewer.h"
#include "release_trust.h"
#include "run_log.h"
#include "transfer_control.h"
#include "transfer_progress.h"
#include "transfer_wait.h"
#include "unzipper.h"
#include "window_services.h"

namespace updater {

// Everything outside the engine that an update run talks to.
struct RunServices {
    WindowServices& window;
    FileFacts& files;
    FileActions& actions;
    DurableFiles& durable;
    TransferControl& transfer;
    TransferWait& wait;
    Unzipper& unzipper;
    NotesViewer& notes;
    RunLog& log;
    const ReleaseTrust& trust;
    FailureCause& cause;
    TransferProgress& progress;
};

}  // namespace updater
