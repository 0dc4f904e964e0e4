#pragma once

namespace updater {

// The window's OK button as the OK action uses it.
class OkButton {
public:
    virtual ~OkButton() = default;
    // Disables the button for good: nothing enables it again.
    virtual void disable() = 0;
};

}  // namespace updater
