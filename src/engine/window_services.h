#pragma once

#include <string>

namespace updater {

// The application's title, shown by every message box without one of its own.
inline constexpr const char* kAppTitle = "Aktualizacja oprogramowania";
// The title of the boxes that report a run-time error.
inline constexpr const char* kErrorTitle = "Błąd";

enum class BoxKind {
    Error,        // stop icon, OK
    Information,  // information icon, OK
    RetryCancel,  // question icon, Retry (default) and Cancel
};

enum class BoxAnswer { Ok, Retry, Cancel };

// What the update run and the OK action ask of the updater window.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Sets the ProgressLine (lblInfo).
    virtual void setProgressLine(const std::string& text) = 0;

    // Shows a modal box and returns the button pressed (Cancel when a question
    // box is closed otherwise). `detail`, when not empty, is the cause behind
    // a failure, shown on request beside the text, which it never replaces.
    // Throws WindowGone when the program is told to end while the box is open.
    virtual BoxAnswer showBox(BoxKind kind, const std::string& text, const std::string& title,
                              const std::string& detail) = 0;

    // Handles the pending window events once and returns.
    virtual void processEvents() = 0;

    // Closes the window; its unload steps run.
    virtual void closeWindow() = 0;
};

}  // namespace updater
