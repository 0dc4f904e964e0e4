#include "unattended_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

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

UnattendedWindow::UnattendedWindow(int retries, std::FILE* out, std::FILE* err)
    : retries_(retries), out_(out), err_(err)
{
}

void UnattendedWindow::setProgressLine(const std::string& text)
{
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
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // A close (a signal) during the pause ends it at once.
    pauseLoop_ = &loop;
    loop.exec();
    pauseLoop_ = nullptr;
}

void UnattendedWindow::processEvents() { QCoreApplication::processEvents(); }

void UnattendedWindow::closeWindow()
{
    if (closed_)
        return;
    closed_ = true;
    if (unload_)
        unload_();
    if (pauseLoop_ != nullptr)
        pauseLoop_->quit();
}

}  // namespace updater
