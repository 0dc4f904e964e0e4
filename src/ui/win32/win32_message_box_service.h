#pragma once

#include <windows.h>

#include <string>

#include "window_services.h"

namespace updater {

// Shows the modal message boxes of the updater window. The window asks this
// service for every box, so that a test can answer boxes without opening a
// modal window and the real boxes can be swapped for others.
class Win32MessageBoxService {
public:
    virtual ~Win32MessageBoxService() = default;

    // Shows a modal box of `kind` with `text` (UTF-8; "\r\n" separates lines)
    // and `title`, and `detail` behind "Pokaż szczegóły…" when it is not
    // empty, owned by `owner` (disabled meanwhile) when it is given, and
    // returns the button pressed: Ok for an error or information box; Retry
    // or Cancel for the question, Cancel when it is closed any other way.
    virtual BoxAnswer show(BoxKind kind, const std::string& text, const std::string& title,
                           const std::string& detail, HWND owner) = 0;

    // Closes every box of this service still open, each answered as when it
    // is closed without a button (the window that owns them is going).
    virtual void closeOpenBoxes() = 0;
};

}  // namespace updater
