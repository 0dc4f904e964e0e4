#pragma once

#include <string>

#include "notes_viewer.h"

namespace updater {

// Shows the release notes with a separate viewer program (Notepad unless
// told otherwise), started with the command line `<program> "<path>"`, its
// window maximised; the updater neither waits for it nor keeps its handles.
class ProcessNotesViewer : public NotesViewer {
public:
    // `program` is a program name that Windows looks up as CreateProcessW
    // does (the updater's folder, the system folders, PATH), or a path to
    // one.
    explicit ProcessNotesViewer(std::string program = "Notepad.exe");

    // Starts the viewer and returns without waiting for it. Throws RunError
    // naming the program when it cannot be started.
    void show(const std::string& path) override;

    const std::string& program() const { return program_; }

    // The command line of a viewer for `path`: the program, quoted when it
    // holds a space, a tab or a quote, then the path with "\" between folders
    // as one argument in quotes, by the C runtime's rules (a quote inside
    // escaped, backslashes before a quote doubled).
    static std::string commandLine(const std::string& program, const std::string& path);

private:
    std::string program_;
};

}  // namespace updater
