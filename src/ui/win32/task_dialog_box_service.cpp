#include "task_dialog_box_service.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "box_content.h"

namespace updater {
namespace {

// The task dialog has icons of its own for an error and for information; the
// question's is the system's, at the size of a large icon where the box
// shows.
struct MainIcon {
    PCWSTR standard = nullptr;
    HICON own = nullptr;

    explicit MainIcon(win32::BoxIcon icon, HWND owner)
    {
        switch (icon) {
        case win32::BoxIcon::Error:
            standard = TD_ERROR_ICON;
            break;
        case win32::BoxIcon::Information:
            standard = TD_INFORMATION_ICON;
            break;
        case win32::BoxIcon::Question: {
            const UINT dpi = owner != nullptr ? GetDpiForWindow(owner) : GetDpiForSystem();
            own = static_cast<HICON>(LoadImageW(nullptr, IDI_QUESTION, IMAGE_ICON, GetSystemMetricsForDpi(SM_CXICON, dpi),
                                                GetSystemMetricsForDpi(SM_CYICON, dpi), LR_DEFAULTCOLOR));
            break;
        }
        }
    }
    ~MainIcon()
    {
        if (own != nullptr)
            DestroyIcon(own);
    }
    MainIcon(const MainIcon&) = delete;
    MainIcon& operator=(const MainIcon&) = delete;
};

// Esc reaches a box without a Cancel button as IDCANCEL from no button, which
// wine's task dialog passes over; as the close command it ends every box
// that may be cancelled, on either system.
LRESULT CALLBACK escapeCloses(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && lParam == 0) {
        PostMessageW(box, WM_CLOSE, 0, 0);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(box, &escapeCloses, id);
    return DefSubclassProc(box, message, wParam, lParam);
}

}  // namespace

BoxAnswer TaskDialogBoxService::show(BoxKind kind, const std::string& text, const std::string& title,
                                     const std::string& detail, HWND owner)
{
    const win32::BoxContent content = win32::boxContent(kind, text, title, detail);
    std::vector<TASKDIALOG_BUTTON> buttons;
    for (const win32::BoxButton& button : content.buttons)
        buttons.push_back({button.id, button.text.c_str()});

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Esc and the close box end every box; a box with only OK answers OK.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (owner != nullptr ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.pszWindowTitle = content.title.c_str();
    const MainIcon icon(content.icon, owner);
    if (icon.own != nullptr) {
        config.dwFlags |= TDF_USE_HICON_MAIN;
        config.hMainIcon = icon.own;
    } else {
        config.pszMainIcon = icon.standard;
    }
    config.pszContent = content.text.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = content.defaultButton;
    if (!content.detail.empty()) {
        config.pszExpandedInformation = content.detail.c_str();
        config.pszCollapsedControlText = win32::kShowDetails;
        config.pszExpandedControlText = win32::kHideDetails;
    }
    config.pfCallback = &TaskDialogBoxService::notified;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(this);

    int pressed = IDCANCEL;
    const HRESULT result = TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
    if (FAILED(result))
        throw std::runtime_error("TaskDialogIndirect failed: HRESULT " + std::to_string(static_cast<unsigned long>(result)));
    return win32::boxAnswer(kind, pressed);
}

HRESULT CALLBACK TaskDialogBoxService::notified(HWND box, UINT notification, WPARAM, LPARAM, LONG_PTR self)
{
    auto& service = *reinterpret_cast<TaskDialogBoxService*>(self);
    if (notification == TDN_CREATED) {
        service.open_.push_back(box);
        SetWindowSubclass(box, &escapeCloses, 1, 0);
    }
    else if (notification == TDN_DESTROYED)
        service.open_.erase(std::remove(service.open_.begin(), service.open_.end(), box), service.open_.end());
    return S_OK;
}

void TaskDialogBoxService::closeOpenBoxes()
{
    // Closing a box ends it as Esc does; it goes once the message in hand has
    // been handled, and show() then returns.
    for (const HWND box : std::vector<HWND>(open_))
        SendMessageW(box, WM_CLOSE, 0, 0);
}

}  // namespace updater
