#pragma once

#include <string>
#include <vector>

#include "notes_viewer.h"

namespace updater::testing {

// Records the release notes it is asked to show.
class RecordingNotesViewer : public NotesViewer {
public:
    void show(const std::string& path) override { shown.push_back(path); }
    std::vector<std::string> shown;
};

}  // namespace updater::testing
