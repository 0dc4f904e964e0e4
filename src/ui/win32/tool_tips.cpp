#include "tool_tips.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

namespace updater::win32 {
namespace {

// Long texts (a path named in full) are wrapped at this width, in pixels at
// 96 dots per inch.
constexpr int kTipWidth = 500;

// The tool of `control`, a child of `owner`.
TOOLINFOW toolOf(HWND owner, HWND control)
{
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}

}  // namespace

ToolTips::ToolTips(HWND owner) : owner_(owner)
{
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (tips_ == nullptr)
        throw std::runtime_error("CreateWindowExW(tooltips) failed: error " + std::to_string(GetLastError()));
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, MulDiv(kTipWidth, static_cast<int>(GetDpiForWindow(owner)), 96));
}

void ToolTips::add(HWND control)
{
    TOOLINFOW tool = toolOf(owner_, control);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ToolTips::setText(HWND control, const std::wstring& text)
{
    TOOLINFOW tool = toolOf(owner_, control);
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring ToolTips::text(HWND control) const
{
    // The tooltip control copies at most the buffer's size (common controls 6).
    std::wstring buffer(4096, L'\0');
    TOOLINFOW tool = toolOf(owner_, control);
    tool.lpszText = buffer.data();
    SendMessageW(tips_, TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&tool));
    buffer.resize(buffer.find(L'\0'));
    return buffer;
}

}  // namespace updater::win32
