#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "event_loop.h"
#include "updater_view.h"

namespace updater {

// The window of the unattended mode: no display, every message box one JSON
// line on standard output, the progress and status lines on standard error.
// The access prompt is answered Retry up to `retries` times, a second apart,
// then Cancel.
class UnattendedWindow : public UpdaterView {
public:
    // The window's events are those of `loop`, which must outlive it.
    UnattendedWindow(EventLoop& loop, int retries, std::FILE* out = stdout, std::FILE* err = stderr);

    // Runs when the window is closed: the unload steps (cancel the transfer,
    // end any wait). A Retry pause under way ends at once.
    void setUnloadSteps(std::function<void()> steps) { unload_ = std::move(steps); }

    void setProgressLine(const std::string& text) override;
    void setStatusLine(const std::string& text) override;
    // Throws WindowGone when the window is closed while a prompt waits.
    // A detail follows the box's line on standard error as "detail: TEXT".
    BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                      const std::string& detail) override;
    void processEvents() override;
    void closeWindow() override;
    void disableOk() override {}

    // "transfer: NAME BYTES/TOTAL" on standard error (TOTAL "?" while
    // unknown): at most four times a second per file, and once at its end.
    void fileStarted(const std::string& name, int index, int count) override;
    void bytesReceived(std::int64_t received, std::int64_t total) override;
    void downloadsEnded() override;

    bool closed() const { return closed_; }

private:
    void pause(int milliseconds);

    EventLoop& loop_;
    int retries_;
    std::FILE* out_;
    std::FILE* err_;
    std::string progress_;
    std::string status_;
    std::map<std::string, int> retriesGiven_;
    std::function<void()> unload_;
    bool closed_ = false;
    // The current download's last figures, and whether they have been told.
    std::string transferName_;
    std::int64_t received_ = 0;
    std::int64_t total_ = -1;
    bool told_ = true;
    std::chrono::steady_clock::time_point lastTold_;
};

}  // namespace updater
