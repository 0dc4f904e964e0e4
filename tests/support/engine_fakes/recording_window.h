#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "window_services.h"

namespace updater::testing {

// A window that records what the run shows and answers question boxes from a
// script (Cancel once the script is used up).
class RecordingWindow : public WindowServices {
public:
    struct Box {
        BoxKind kind;
        std::string text;
        std::string title;
        std::string detail;
    };

    void setProgressLine(const std::string& text) override { progress.push_back(text); }
    BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                      const std::string& detail) override;
    void processEvents() override { ++eventRounds; }
    void closeWindow() override { closed = true; }

    std::vector<std::string> progress;
    std::vector<Box> boxes;
    std::deque<BoxAnswer> answers;
    // Called before a question box is answered, e.g. to let go of a file.
    std::function<void(const Box&)> onQuestion;
    int eventRounds = 0;
    bool closed = false;
};

}  // namespace updater::testing
