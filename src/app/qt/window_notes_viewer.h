#pragma once

#include <functional>
#include <memory>
#include <string>

#include "notes_viewer.h"

namespace updater {

class NotesWindow;

// Shows the release notes in the updater's own window (NotesWindow), the
// file decoded as UTF-8 or Windows-1250. The program stays until that window
// is closed: see whenClosed.
class WindowNotesViewer : public NotesViewer {
public:
    WindowNotesViewer();
    ~WindowNotesViewer() override;

    // Reads the file (at most its first 8 MiB) and shows it maximised.
    // Throws RunError when the file cannot be read.
    void show(const std::string& path) override;

    // Runs `done` once no notes window is open: at once when none is, else
    // when it is closed.
    void whenClosed(std::function<void()> done);

    // The window shown, if any (for tests).
    NotesWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<NotesWindow> window_;
    bool open_ = false;
    std::function<void()> done_;
};

}  // namespace updater
