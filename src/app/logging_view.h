#pragma once

#include "connection_view.h"
#include "run_log.h"
#include "window_services.h"

namespace updater {

// Passes everything on to the window and writes down in the log what the
// user was shown: every progress line, each status line that reports an
// error, and every message box with its answer.
class LoggingWindow : public WindowServices, public ConnectionView {
public:
    LoggingWindow(WindowServices& window, ConnectionView& view, RunLog& log)
        : window_(window), view_(view), log_(log)
    {
    }

    void setProgressLine(const std::string& text) override;
    void setStatusLine(const std::string& text) override;
    void disableOk() override { view_.disableOk(); }
    BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                      const std::string& detail) override;
    void processEvents() override { window_.processEvents(); }
    void closeWindow() override { window_.closeWindow(); }

private:
    WindowServices& window_;
    ConnectionView& view_;
    RunLog& log_;
};

}  // namespace updater
