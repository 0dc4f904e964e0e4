#pragma once

#include <string>

#include "notes_viewer.h"

namespace updater {

// Shows the release notes with a separate viewer program, started detached:
// no shell, the path as its one argument, its standard streams on /dev/null,
// in a session of its own; once it ends it is reaped, so no zombie stays.
class ProcessNotesViewer : public NotesViewer {
public:
    // `program` is a program name looked up in PATH, or a path to one.
    explicit ProcessNotesViewer(std::string program = "xdg-open");

    // Starts the viewer and returns without waiting for it. Throws RunError
    // naming the program when it cannot be started (not found, not
    // executable, no process left).
    void show(const std::string& path) override;

    const std::string& program() const { return program_; }

private:
    std::string program_;
};

}  // namespace updater
