// window_probe.exe CAPTION [SECONDS]
// Reads a window of another program for the tests that drive updater.exe
// from outside (they type and click through the X server, and read here what
// the window shows). Waits up to SECONDS (default 0) for a visible top-level
// window whose caption is exactly CAPTION, then prints one line for it and
// one for each of its child windows, in their order:
//
//   ID <tab> CLASS <tab> STATE <tab> LEFT TOP RIGHT BOTTOM <tab> TEXT
//
// ID is the control's identifier (0 for the window itself), CLASS its window
// class ("#32770" for a dialog box), STATE letters: "e" enabled or "d"
// disabled, "v" visible or "h" hidden, "f" when it has the keyboard focus.
// The rectangle is in screen pixels (under wine: the X screen's), the text as
// the window holds it, UTF-8, with "\\", CR and LF written as \\, \r and \n.
// Exit status 0, 1 when no such window came, 2 on a bad command line.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// The text the window holds, read without a message, so that a program busy
// elsewhere cannot keep the probe waiting.
std::wstring heldText(HWND window)
{
    std::vector<wchar_t> buffer(4096);
    const int length = InternalGetWindowText(window, buffer.data(), static_cast<int>(buffer.size()));
    return std::wstring(buffer.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

std::string escaped(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        if (c == '\\')
            result += "\\\\";
        else if (c == '\r')
            result += "\\r";
        else if (c == '\n')
            result += "\\n";
        else
            result += c;
    }
    return result;
}

std::string describe(HWND window, HWND focus, int id)
{
    wchar_t className[128] = {};
    GetClassNameW(window, className, 128);
    RECT rect{};
    GetWindowRect(window, &rect);
    std::string state;
    state += IsWindowEnabled(window) ? 'e' : 'd';
    state += IsWindowVisible(window) ? 'v' : 'h';
    if (window == focus)
        state += 'f';
    return std::to_string(id) + "\t" + utf8(className) + "\t" + state + "\t" + std::to_string(rect.left) + " " +
           std::to_string(rect.top) + " " + std::to_string(rect.right) + " " + std::to_string(rect.bottom) + "\t" +
           escaped(utf8(heldText(window)));
}

struct Search {
    std::wstring caption;
    HWND found = nullptr;
};

BOOL CALLBACK noteWindow(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(window) || heldText(window) != search.caption)
        return TRUE;
    search.found = window;
    return FALSE;
}

BOOL CALLBACK noteChild(HWND child, LPARAM data)
{
    auto& children = *reinterpret_cast<std::vector<HWND>*>(data);
    children.push_back(child);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: window_probe CAPTION [SECONDS]\n", stderr);
        return 2;
    }
    Search search{argv[1]};
    const ULONGLONG deadline = GetTickCount64() + (argc == 3 ? std::wcstoul(argv[2], nullptr, 10) * 1000 : 0);
    for (;;) {
        EnumWindows(&noteWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr || GetTickCount64() >= deadline)
            break;
        Sleep(50);
    }
    if (search.found == nullptr)
        return 1;

    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(search.found, nullptr), &thread);
    std::vector<HWND> children;
    EnumChildWindows(search.found, &noteChild, reinterpret_cast<LPARAM>(&children));

    std::string out = describe(search.found, thread.hwndFocus, 0) + "\n";
    for (const HWND child : children)
        out += describe(child, thread.hwndFocus, GetDlgCtrlID(child)) + "\n";
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
