#pragma once

#include <string>

namespace updater {

// What the connection shows of the window: the StatusLine (lbStatus), which
// only the transfer state display writes, and the OK button, which the OK
// action disables. The update run itself uses neither.
class ConnectionView {
public:
    virtual ~ConnectionView() = default;

    // Sets the StatusLine to `text`, shown as it stands (never as markup).
    virtual void setStatusLine(const std::string& text) = 0;

    // Disables the OK button for good: nothing enables it again.
    virtual void disableOk() = 0;
};

}  // namespace updater
