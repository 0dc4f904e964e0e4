// The main of the window tests. Under wine a window needs an X server: wine
// would wait for one for ever, so a test program without one ends at once,
// saying why. (Windows itself always has its desktop.)
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "window_thread.h"

namespace {

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Why wine could not show a window here; nothing when it can.
std::optional<std::string> missingDisplay()
{
    if (!underWine())
        return std::nullopt;
    char display[256];
    const DWORD length = GetEnvironmentVariableA("DISPLAY", display, sizeof display);
    if (length == 0 || length >= sizeof display)
        return std::string("DISPLAY is not set: wine needs an X server to show windows "
                           "(ctest starts an Xvfb for these tests: run them through ctest, "
                           "or set DISPLAY to a running X server)");
    // A local display ":N" or ":N.S" listens on /tmp/.X11-unix/XN.
    const std::string name(display, length);
    if (name.size() > 1 && name[0] == ':') {
        const std::string number = name.substr(1, name.find('.') == std::string::npos ? std::string::npos
                                                                                      : name.find('.') - 1);
        // Wine cannot take the attributes of a socket, but lists it.
        const std::string socket = "Z:\\tmp\\.X11-unix\\X" + number;
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA(socket.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return "DISPLAY is " + name + ", but no X server listens there (no /tmp/.X11-unix/X" + number + ")";
        FindClose(search);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        if (const auto missing = missingDisplay()) {
            std::fprintf(stderr, "%s\n", missing->c_str());
            return 1;
        }
    }
    const updater::WindowThread thread;
    return RUN_ALL_TESTS();
}
