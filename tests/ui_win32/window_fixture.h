#pragma once

#include <windows.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fake_boxes.h"
#include "loop_waits.h"
#include "twips.h"
#include "wide_text.h"
#include "win32_event_loop.h"
#include "win32_updater_window.h"
#include "window_layout.h"

namespace updater::test {

namespace id = win32::control_id;

inline std::ostream& operator<<(std::ostream& out, const win32::PixelRect& rect)
{
    return out << "(" << rect.left << ", " << rect.top << ", " << rect.width << " x " << rect.height << ")";
}

// One updater window over recording fakes. A press of OK and the unload are
// written to the same log as the fakes' calls.
class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        window = std::make_unique<Win32UpdaterWindow>(control, wait, boxes, loop);
        window->setOnOk([this] { log.push_back("ok"); });
        window->setOnUnloaded([this] { log.push_back("unloaded"); });
    }

    HWND hwnd() const { return window->handle(); }
    HWND item(int controlId) const { return GetDlgItem(hwnd(), controlId); }

    // Loads the window as the release 1.3.10 does and shows it, active, with
    // the focus on a button.
    void showLoaded()
    {
        ASSERT_TRUE(window->load({1, 3, 10}));
        window->showCentred();
        ASSERT_TRUE(runUntil(loop, [this] { return GetForegroundWindow() == hwnd() && GetFocus() != nullptr; }))
            << "the window did not become active";
    }

    std::string text(HWND control) const
    {
        std::wstring buffer(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
        buffer.resize(static_cast<std::size_t>(GetWindowTextW(control, buffer.data(), static_cast<int>(buffer.size()))));
        return win32::fromWide(buffer);
    }
    std::string text(int controlId) const { return text(item(controlId)); }

    // Where a control lies in the window's client area, in pixels.
    win32::PixelRect rect(int controlId) const
    {
        RECT r{};
        GetWindowRect(item(controlId), &r);
        MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    win32::PixelRect clientArea() const
    {
        RECT r{};
        GetClientRect(hwnd(), &r);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    // The control that has the focus, by its id; 0 for none of the window's.
    int focusId() const
    {
        const HWND focus = GetFocus();
        return focus != nullptr && GetParent(focus) == hwnd() ? GetDlgCtrlID(focus) : 0;
    }

    // Types keys as a user does: down in the order given, up in reverse
    // (Alt+F4 is {VK_MENU, VK_F4}); they go to the window that has the focus.
    void type(std::initializer_list<WORD> keys)
    {
        std::vector<INPUT> inputs;
        for (const WORD key : keys) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            inputs.push_back(input);
        }
        for (auto key = keys.end(); key != keys.begin();) {
            --key;
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = *key;
            input.ki.dwFlags = KEYEVENTF_KEYUP;
            inputs.push_back(input);
        }
        if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
            FAIL() << "the system refused the keys: error " << GetLastError();
    }

    // Handles the window's events for a while: long enough for keys typed to
    // have had their effect.
    void settle()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until)
            loop.processEvents(std::chrono::milliseconds(20));
    }

    CallLog log;
    FakeTransferControl control{log};
    FakeTransferWait wait{log};
    FakeMessageBoxService boxes{log};
    Win32EventLoop loop;
    std::unique_ptr<Win32UpdaterWindow> window;
};

}  // namespace updater::test
