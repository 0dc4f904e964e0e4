#include "update_session.h"

#include <QObject>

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

struct UpdateSession::Parts {
    LocalFileSystem files;
    LocalDurableFiles records;
    ZipExtractor unzipper;
    OpenSslSignatureVerifier verifier;
    OpenSslFileFingerprinter fingerprints;
    std::unique_ptr<ReleaseTrust> signing;
    FailureCause cause;
    QMetaObject::Connection failureConnection;
    QMetaObject::Connection progressConnection;
    std::unique_ptr<LoggingView> logged;
    std::unique_ptr<StateDisplay> display;
    std::unique_ptr<OkAction> action;
    QMetaObject::Connection stateConnection;
    QMetaObject::Connection idleConnection;
};

UpdateSession::UpdateSession(const std::string& programFolder, const Settings& settings,
                             FtpTransferControl& control, TransferWaitLoop& wait, UpdaterView& view,
                             NotesViewer& notes, RunLog& log, UpdateRun::Mode mode)
    : parts_(std::make_unique<Parts>())
{
    parts_->logged = std::make_unique<LoggingView>(view, log);
    UpdaterView& shown = *parts_->logged;
    control.setProgramFolder(programFolder);
    parts_->display = std::make_unique<StateDisplay>(control, shown, shown);
    parts_->stateConnection = QObject::connect(&control, &FtpTransferControl::stateChanged,
                                               [display = parts_->display.get()](int state) {
                                                   display->onStateChanged(state);
                                               });
    // The wait ends as soon as a command is over, not only at the next tick.
    parts_->idleConnection = QObject::connect(&control, &FtpTransferControl::idle, [&wait] { wait.tickNow(); });

    parts_->signing = std::make_unique<ReleaseTrust>(ReleaseTrust{
        settings.publicKeys, parts_->verifier, parts_->fingerprints,
        [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }});
    // The first failed command of the start is the cause a failure box shows.
    parts_->failureConnection = QObject::connect(&control, &FtpTransferControl::stateChanged, [this, &control](int state) {
        if (state == static_cast<int>(TransferState::Error))
            parts_->cause.note(control.failureCause());
    });
    parts_->progressConnection = QObject::connect(&control, &FtpTransferControl::progress,
                                                  [&shown](qint64 received, qint64 total) {
                                                      shown.bytesReceived(received, total);
                                                  });
    const RunServices services{shown, parts_->files,    parts_->files, parts_->records, control,
                               wait,  parts_->unzipper, notes,         log,             *parts_->signing,
                               parts_->cause, shown};
    parts_->action = std::make_unique<OkAction>(shown, shown, wait, control, control, settings.connection, parts_->cause,
                                                [this, services, programFolder, mode] {
                                                    UpdateRun run(services, programFolder, mode);
                                                    outcome_ = run.run();
                                                    selection_ = run.selection();
                                                    ran_ = true;
                                                });
}

UpdateSession::~UpdateSession()
{
    QObject::disconnect(parts_->stateConnection);
    QObject::disconnect(parts_->idleConnection);
    QObject::disconnect(parts_->failureConnection);
    QObject::disconnect(parts_->progressConnection);
}

void UpdateSession::pressOk() { parts_->action->run(); }

}  // namespace updater
