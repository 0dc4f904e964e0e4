/*
 * Keeps the full progress text and works out again what the line and its tooltip show whenever the
 * text, the font or the file count changes; show() does that for all of them. During downloads
 * fileStarted reveals the bar in its running state, bytesReceived moves it once a size is known,
 * and downloadsEnded hides it. A non-empty fileOfFiles_ is what marks a download as under way.
 */
#include "progress_display.h"

#include <commctrl.h>

#include <algorithm>

#include "middle_elision.h"
#include "tool_tips.h"
#include "wide_text.h"

namespace updater::win32 {
namespace {

// The bar counts per mille of the file: its range is an int, files may be
// larger.
constexpr int kBarRange = 1000;

}  // namespace

ProgressDisplay::ProgressDisplay(HWND window, HWND line, HWND bar)
    : line_(line), bar_(bar), tips_(std::make_unique<ToolTips>(window))
{
    tips_->add(line_);
    tips_->add(bar_);
    SendMessageW(bar_, PBM_SETRANGE32, 0, kBarRange);
}

// Defined here because destroying the unique_ptr needs the complete ToolTips, which the header
// only declares.
ProgressDisplay::~ProgressDisplay() = default;

void ProgressDisplay::setText(const std::string& text)
{
    text_ = text;
    show();
}

// The font is borrowed and selected again by each later show(), so it must outlive its use here
// until another replaces it.
void ProgressDisplay::redraw(HFONT font)
{
    font_ = font;
    show();
}

void ProgressDisplay::show()
{
    RECT client{};
    GetClientRect(line_, &client);
    const HDC context = GetDC(line_);
    // The width is measured in the font set by redraw, or in the system's default before that. The
    // earlier object goes back before the context is released.
    const HGDIOBJ previous = SelectObject(context, font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    const auto measure = [context](std::wstring_view text) {
        SIZE size{};
        GetTextExtentPoint32W(context, text.data(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    const std::wstring full = toWide(text_);
    const std::wstring shown = elideMiddle(full, client.right - client.left, measure);
    SelectObject(context, previous);
    ReleaseDC(line_, context);
    SetWindowTextW(line_, shown.c_str());

    // A shortened line during the second of three files gets "whole text, plik 2 z 3", an
    // unshortened one just "plik 2 z 3".
    std::wstring tip = shown != full ? full : std::wstring();
    if (!fileOfFiles_.empty())
        tip += (tip.empty() ? L"" : L", ") + toWide(fileOfFiles_);
    tips_->setText(line_, tip);
}

void ProgressDisplay::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    const LONG_PTR style = GetWindowLongPtrW(bar_, GWL_STYLE);
    // The style has to be on before PBM_SETMARQUEE can start the animation.
    SetWindowLongPtrW(bar_, GWL_STYLE, busy ? style | PBS_MARQUEE : style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    SendMessageW(bar_, PBM_SETMARQUEE, busy ? TRUE : FALSE, 0);
    if (!busy)
        SendMessageW(bar_, PBM_SETRANGE32, 0, kBarRange);
}

void ProgressDisplay::fileStarted(int index, int count)
{
    fileOfFiles_ = "plik " + std::to_string(index) + " z " + std::to_string(count);
    tips_->setText(bar_, toWide(fileOfFiles_));
    setBusy(true);  // until the size is known
    ShowWindow(bar_, SW_SHOWNA);
    show();
}

void ProgressDisplay::bytesReceived(std::int64_t received, std::int64_t total)
{
    if (fileOfFiles_.empty())
        return;  // the manifest and the probe have no bar
    // An unknown size also must not reach the division below.
    if (total <= 0) {
        setBusy(true);
        return;
    }
    setBusy(false);
    // 1500 of 2000 bytes gives 750; more bytes than announced stay at 1000.
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(std::min(received, total) * kBarRange / total), 0);
}

void ProgressDisplay::downloadsEnded()
{
    // Cleared before show(), which would otherwise put the count back into the line's tooltip.
    fileOfFiles_.clear();
    ShowWindow(bar_, SW_HIDE);
    setBusy(false);
    tips_->setText(bar_, L"");
    show();
}

std::wstring ProgressDisplay::toolTipText(HWND control) const
{
    return tips_->text(control);
}

}  // namespace updater::win32
