#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace updater::win32 {

class ToolTips;

// The progress line (lblInfo) and the thin transfer bar under it
// (barTransfer): the line on one line, a text too long for it shortened in
// the middle with "…" and the whole text then in its tooltip; the bar shown
// while the archives download, with the bytes of the current one and
// "plik 2 z 3" as the tooltip of the bar and the line.
class ProgressDisplay {
public:
    // Owns the tooltips of both controls, children of `window`. Throws
    // std::runtime_error when the system cannot make the tooltips.
    ProgressDisplay(HWND window, HWND line, HWND bar);
    ~ProgressDisplay();

    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    // Shows `text` (UTF-8) on the line.
    void setText(const std::string& text);
    // Shows the line again in `font` and the line's present width.
    void redraw(HFONT font);

    void fileStarted(int index, int count);
    void bytesReceived(std::int64_t received, std::int64_t total);
    void downloadsEnded();

    // The text shown over the line or the bar; empty for none.
    std::wstring toolTipText(HWND control) const;

private:
    void show();
    void setBusy(bool busy);

    HWND line_;
    HWND bar_;
    HFONT font_ = nullptr;
    std::unique_ptr<ToolTips> tips_;
    std::string text_;         // the whole line, however it is shown
    std::string fileOfFiles_;  // "plik 2 z 3" while the archives download
    bool busy_ = false;        // the bar runs without a size to show
};

}  // namespace updater::win32
