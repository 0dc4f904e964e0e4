#pragma once

#include "connection_view.h"
#include "transfer_progress.h"
#include "window_services.h"

namespace updater {

// Everything a start of the updater shows, as one port: the window's
// services (progress line, boxes, events, closing), what the connection shows
// of the window (status line, OK) and the downloads' progress. The Qt window,
// the Win32 window and the unattended mode's output each implement it whole,
// and the log wraps it whole.
class UpdaterView : public WindowServices, public ConnectionView, public TransferProgress {
};

}  // namespace updater
