#pragma once

#include <string>

namespace updater {

// The window's StatusLine (lbStatus); only the transfer state display writes it.
class StatusLine {
public:
    virtual ~StatusLine() = default;
    virtual void setStatusLine(const std::string& text) = 0;
};

}  // namespace updater
