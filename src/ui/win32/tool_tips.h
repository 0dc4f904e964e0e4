#pragma once

#include <windows.h>

#include <string>

namespace updater::win32 {

// The tooltips of a window's controls: one tooltip control that shows, over
// each control added, the text last set for it, and nothing while that text
// is empty. It goes with the window that owns it.
class ToolTips {
public:
    // Makes the tooltip control, owned by `owner`. Throws std::runtime_error
    // when the system cannot make it.
    explicit ToolTips(HWND owner);

    ToolTips(const ToolTips&) = delete;
    ToolTips& operator=(const ToolTips&) = delete;

    // Gives `control` a tooltip, empty for now. A static control needs the
    // style SS_NOTIFY to see the mouse.
    void add(HWND control);
    // The text shown over `control`; empty for none.
    void setText(HWND control, const std::wstring& text);
    // The text shown over `control`, read back from the tooltip control.
    std::wstring text(HWND control) const;

private:
    HWND owner_;
    HWND tips_;
};

}  // namespace updater::win32
