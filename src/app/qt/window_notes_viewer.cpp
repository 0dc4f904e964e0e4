/*
 * Reads a release notes file, decodes it and shows it in a maximised window, and can hold back a
 * callback until that window is closed. open_ tells whether the window is still up, and done_
 * keeps the callback for its closed signal.
 */
#include "window_notes_viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "file_descriptor.h"
#include "notes_text.h"
#include "notes_window.h"
#include "run_error.h"

namespace updater {
namespace {

// More than any release notes hold; a larger file is shown cut short.
constexpr std::size_t kLongestNotes = 8 * 1024 * 1024;

std::string readNotes(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        throw fileError(errno, path);
    std::optional<std::string> read = fd.readRest(kLongestNotes);
    if (!read)
        throw fileError(errno, path);
    std::string bytes = std::move(*read);
    if (bytes.size() > kLongestNotes)
        bytes.resize(kLongestNotes);
    return bytes;
}

}  // namespace

WindowNotesViewer::WindowNotesViewer() = default;

WindowNotesViewer::~WindowNotesViewer() = default;

void WindowNotesViewer::show(const std::string& path)
{
    // The file is read before window_ is assigned, so a failed read leaves an earlier window as it
    // was.
    window_ = std::make_unique<NotesWindow>(releaseNotesText(readNotes(path)));
    QObject::connect(window_.get(), &NotesWindow::closed, window_.get(), [this] {
        open_ = false;
        // done_ is emptied before the call, so the callback runs once.
        if (done_)
            std::exchange(done_, nullptr)();
    });
    open_ = true;
    window_->showMaximized();
    window_->raise();
    window_->activateWindow();
}

void WindowNotesViewer::whenClosed(std::function<void()> done)
{
    if (!open_) {
        done();
        return;
    }
    done_ = std::move(done);
}

}  // namespace updater
