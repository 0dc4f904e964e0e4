/*
 * Stands in for a window where nobody watches: boxes go to one stream as JSON lines, progress and
 * transfer figures to the other, each flushed at once so a reader sees it without delay. Prompts
 * are answered from a retry count, with a pause that keeps the event loop turning. Closing sets a
 * flag that ends this pause and makes the waiting prompt throw.
 */
#include "unattended_window.h"

#include "json_line.h"
#include "run_error.h"

namespace updater {
namespace {

const char* kindName(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error: return "error";
    case BoxKind::Information: return "information";
    case BoxKind::RetryCancel: return "question";
    }
    return "error";
}

}  // namespace

UnattendedWindow::UnattendedWindow(EventLoop& loop, int retries, std::FILE* out, std::FILE* err)
    : loop_(loop), retries_(retries), out_(out), err_(err)
{
}

void UnattendedWindow::setProgressLine(const std::string& text)
{
    // A text equal to the last one shown prints nothing, so repeated updates do not flood the
    // stream.
    if (text == progress_)
        return;
    progress_ = text;
    std::fprintf(err_, "progress: %s\n", text.c_str());
    std::fflush(err_);
}

void UnattendedWindow::setStatusLine(const std::string& text)
{
    if (text == status_)
        return;
    status_ = text;
    std::fprintf(err_, "status: %s\n", text.c_str());
    std::fflush(err_);
}

BoxAnswer UnattendedWindow::showBox(BoxKind kind, const std::string& text, const std::string& title,
                                    const std::string& detail)
{
    const std::string line = boxJsonLine(kindName(kind), title, text) + "\n";
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
    if (!detail.empty()) {
        // One line: a script reads standard error line by line.
        std::string shown = detail;
        for (char& c : shown)
            if (c == '\r' || c == '\n')
                c = ' ';
        std::fprintf(err_, "detail: %s\n", shown.c_str());
        std::fflush(err_);
    }
    if (kind != BoxKind::RetryCancel)
        return BoxAnswer::Ok;

    // The same prompt comes back after each Retry while the file stays.
    int& given = retriesGiven_[text];
    // Counted per prompt text. With retries_ at 2, the same text gets Retry, Retry, Cancel; the
    // reset to 0 then gives a later prompt its full count again. With 0 the answer is Cancel at
    // once.
    if (given >= retries_) {
        given = 0;
        return BoxAnswer::Cancel;
    }
    ++given;
    pause(1000);
    if (closed_)
        throw WindowGone{};
    return BoxAnswer::Retry;
}

void UnattendedWindow::pause(int milliseconds)
{
    // A close (a signal) during the pause ends it at once: it wakes the loop.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Rounding up matters: with 0.4 ms left, rounding down would pass a wait of 0 and spin until
    // the end.
    for (Clock::time_point now = Clock::now(); !closed_ && now < end; now = Clock::now())
        loop_.processEvents(std::chrono::ceil<std::chrono::milliseconds>(end - now));
}

void UnattendedWindow::fileStarted(const std::string& name, int, int)
{
    // Tells the previous file's untold figures while its name and counts are still in place.
    downloadsEnded();
    transferName_ = name;
    received_ = 0;
    total_ = -1;
    told_ = true;
    lastTold_ = std::chrono::steady_clock::time_point();
}

void UnattendedWindow::bytesReceived(std::int64_t received, std::int64_t total)
{
    if (transferName_.empty())
        return;  // the manifest and the probe are no archives
    received_ = received;
    total_ = total;
    told_ = false;
    const auto now = std::chrono::steady_clock::now();
    // Reports within 250 ms of the last printed one are only stored, except the final one:
    // 300/1000 after 100 ms is held back, 1000/1000 is printed. Held figures leave told_ false, so
    // downloadsEnded prints them.
    if (now - lastTold_ < std::chrono::milliseconds(250) && !(total >= 0 && received >= total))
        return;
    lastTold_ = now;
    told_ = true;
    std::fprintf(err_, "transfer: %s %lld/%s\n", transferName_.c_str(), static_cast<long long>(received),
                 total >= 0 ? std::to_string(total).c_str() : "?");
    std::fflush(err_);
}

void UnattendedWindow::downloadsEnded()
{
    // A file's last figures are told once, whatever the pace.
    if (!transferName_.empty() && !told_) {
        std::fprintf(err_, "transfer: %s %lld/%s\n", transferName_.c_str(), static_cast<long long>(received_),
                     total_ >= 0 ? std::to_string(total_).c_str() : "?");
        std::fflush(err_);
    }
    transferName_.clear();
    told_ = true;
}

void UnattendedWindow::processEvents() { loop_.processEvents(std::chrono::milliseconds(0)); }

void UnattendedWindow::closeWindow()
{
    if (closed_)
        return;
    // Set before the unload steps run, so a close that comes from within them returns at once
    // instead of running them again.
    closed_ = true;
    if (unload_)
        unload_();
    loop_.wakeUp();
}

}  // namespace updater
