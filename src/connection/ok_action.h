#pragma once

#include <functional>

#include "connection_settings.h"
#include "connection_setup.h"
#include "connection_view.h"
#include "failure_cause.h"
#include "transfer_control.h"
#include "transfer_wait.h"
#include "window_services.h"

namespace updater {

// The OK button's action (cmdOK_Click): shows that the server is being
// looked for, starts the poll timer, hands the connection settings to the
// transfer control, lists the remote update folder as a probe, waits for it
// and calls the update run.
class OkAction {
public:
    // `cause` holds the first failure of this start; the failure box shows
    // it as its detail.
    OkAction(WindowServices& window, ConnectionView& view, TransferWait& wait, TransferControl& control,
             ConnectionSetup& setup, ConnectionSettings settings, FailureCause& cause,
             std::function<void()> updateRun);

    // Runs the action once. A run-time error that reaches it (error 35754:
    // the box "Brak połączenie z komputerem hosta" with the application's
    // title; any other: the "Błąd" box with its description) is reported,
    // the transfer cancelled and the window closed. When the window goes
    // away meanwhile (WindowGone) the action ends silently, with no further
    // step. Throws nothing else of its own.
    void run();

private:
    void reportFailure(const std::string& text, const char* title, const std::string& detail);

    WindowServices& window_;
    ConnectionView& view_;
    TransferWait& wait_;
    TransferControl& control_;
    ConnectionSetup& setup_;
    ConnectionSettings settings_;
    FailureCause& cause_;
    std::function<void()> updateRun_;
};

}  // namespace updater
