#pragma once

#include <cstdint>
#include <string>

#include "run_log.h"
#include "updater_view.h"

namespace updater {

// Passes everything on to the view and writes down in the log what the user
// was shown: every progress line, each status line that reports an error,
// every message box with its answer, and how much of each archive arrived.
class LoggingView : public UpdaterView {
public:
    LoggingView(UpdaterView& view, RunLog& log) : view_(view), log_(log) {}

    void setProgressLine(const std::string& text) override;
    BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                      const std::string& detail) override;
    void processEvents() override { view_.processEvents(); }
    void closeWindow() override { view_.closeWindow(); }

    void setStatusLine(const std::string& text) override;
    void disableOk() override { view_.disableOk(); }

    void fileStarted(const std::string& name, int index, int count) override;
    void bytesReceived(std::int64_t received, std::int64_t total) override;
    void downloadsEnded() override;

private:
    // The line of the archive that has just ended, if one was under way.
    void noteFileEnd();

    UpdaterView& view_;
    RunLog& log_;
    std::string fileName_;  // the archive under way; empty between downloads
    std::int64_t received_ = 0;
    std::int64_t total_ = -1;
};

}  // namespace updater
