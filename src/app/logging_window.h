#pragma once

#include "run_log.h"
#include "status_line.h"
#include "window_services.h"

namespace updater {

// Passes everything on to the window and writes down in the log what the
// user was shown: every progress line, each status line that reports an
// error, and every message box with its answer.
class LoggingWindow : public WindowServices, public StatusLine {
public:
    LoggingWindow(WindowServices& window, StatusLine& statusLine, RunLog& log)
        : window_(window), statusLine_(statusLine), log_(log)
    {
    }

    void setProgressLine(const std::string& text) override;
    void setStatusLine(const std::string& text) override;
    BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                      const std::string& detail) override;
    void processEvents() override { window_.processEvents(); }
    void closeWindow() override { window_.closeWindow(); }

private:
    WindowServices& window_;
    StatusLine& statusLine_;
    RunLog& log_;
};

}  // namespace updater
