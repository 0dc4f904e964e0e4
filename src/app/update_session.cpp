/*
 * Wires the objects of one updater session together and keeps them alive as long as the session.
 * The constructor wraps the view in a logging one, subscribes to the transfer control's events and
 * builds the OK action; nothing is run until pressOk. The action then calls back into a lambda
 * that performs the update and stores its result in the session, where the accessors find it.
 */
#include "update_session.h"

#include "ftp_transfer_control.h"
#include "local_durable_files.h"
#include "logging_view.h"
#include "release_crypto.h"
#include "local_file_system.h"
#include "ok_action.h"
#include "settings.h"
#include "state_display.h"
#include "transfer_wait_loop.h"
#include "update_run.h"
#include "zip_extractor.h"

namespace updater {

// Declaration order matters: members are destroyed in reverse, so the subscriptions go first, then
// the action, and only then the display and logging view that their callbacks point to.
struct UpdateSession::Parts {
    LocalFileSystem files;
    LocalDurableFiles records;
    ZipExtractor unzipper;
    OpenSslSignatureVerifier verifier;
    OpenSslFileFingerprinter fingerprints;
    std::unique_ptr<ReleaseTrust> signing;
    FailureCause cause;
    std::unique_ptr<LoggingView> logged;
    std::unique_ptr<StateDisplay> display;
    std::unique_ptr<OkAction> action;
    FtpTransferControl::StateListeners::Subscription state;
    FtpTransferControl::StateListeners::Subscription failure;
    FtpTransferControl::IdleListeners::Subscription idle;
    FtpTransferControl::ProgressListeners::Subscription progress;
};

UpdateSession::UpdateSession(const std::string& programFolder, const Settings& settings,
                             FtpTransferControl& control, TransferWaitLoop& wait, UpdaterView& view,
                             NotesViewer& notes, RunLog& log, UpdateRun::Mode mode)
    : parts_(std::make_unique<Parts>())
{
    parts_->logged = std::make_unique<LoggingView>(view, log);
    // From here on the logging view takes the place of the caller's, so what is shown through it
    // can also reach the log. It lives in parts_, so callbacks may refer to it after the
    // constructor returns.
    UpdaterView& shown = *parts_->logged;
    control.setProgramFolder(programFolder);
    parts_->display = std::make_unique<StateDisplay>(control, shown, shown);
    parts_->state = control.onStateChanged([display = parts_->display.get()](int state) {
        display->onStateChanged(state);
    });
    // The wait ends as soon as a command is over, not only at the next tick.
    parts_->idle = control.onIdle([&wait] { wait.tickNow(); });

    // The clock is passed as a function, so the time is read at each call, in whole seconds, not
    // fixed here.
    parts_->signing = std::make_unique<ReleaseTrust>(ReleaseTrust{
        settings.publicKeys, parts_->verifier, parts_->fingerprints,
        [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }});
    // The first failed command of the start is the cause a failure box shows.
    parts_->failure = control.onStateChanged([this, &control](int state) {
        if (state == static_cast<int>(TransferState::Error))
            parts_->cause.note(control.failureCause());
    });
    parts_->progress = control.onProgress([&shown](std::int64_t received, std::int64_t total) {
        shown.bytesReceived(received, total);
    });
    const RunServices services{shown, parts_->files,    parts_->files, parts_->records, control,
                               wait,  parts_->unzipper, notes,         log,             *parts_->signing,
                               parts_->cause, shown};
    // The lambda copies services, as the local one ends with the constructor; the objects it
    // refers to must outlive the session. It also holds this, which stays valid because a session
    // can be neither copied nor moved.
    parts_->action = std::make_unique<OkAction>(shown, shown, wait, control, control, settings.connection, parts_->cause,
                                                [this, services, programFolder, mode] {
                                                    UpdateRun run(services, programFolder, mode);
                                                    outcome_ = run.run();
                                                    selection_ = run.selection();
                                                    // Set last: if the run throws, ran_ keeps its value,
                                                    // and after a first attempt outcome() stays empty.
                                                    ran_ = true;
                                                });
}

// Defined here because Parts must be a complete type where the unique_ptr deletes it.
UpdateSession::~UpdateSession() = default;

void UpdateSession::pressOk() { parts_->action->run(); }

}  // namespace updater
