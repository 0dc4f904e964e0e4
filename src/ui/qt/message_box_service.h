#pragma once

#include <string>

#include "window_services.h"

class QWidget;

namespace updater {

// Shows the modal message boxes of the updater window. The window asks this
// service for every box, so that a test can answer boxes without opening a
// modal dialog and the real service can be swapped for another front end.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;

    // Shows a modal box of `kind` with `text` (UTF-8; "\r\n" separates lines)
    // and `title`, and `detail` behind a "Pokaż szczegóły…" button when it is
    // not empty, over `parent` when it is given, and returns the button
    // pressed: Ok for an error or information box; Retry or Cancel for the
    // question, Cancel when the question box is closed any other way.
    virtual BoxAnswer show(BoxKind kind, const std::string& text, const std::string& title,
                           const std::string& detail, QWidget* parent) = 0;
};

}  // namespace updater
