#pragma once

#include <string>

namespace updater {

// Shows the release notes in another program, without waiting for it.
class NotesViewer {
public:
    virtual ~NotesViewer() = default;
    // Throws RunError when the viewer cannot be started.
    virtual void show(const std::string& path) = 0;
};

}  // namespace updater
