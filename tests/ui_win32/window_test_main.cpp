// The main of the window tests. Under wine a window needs an X server: wine
// would wait for one for ever, so a test program without one ends at once,
// saying why. (Windows itself always has its desktop.)
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "under_wine.h"
#include "wide_text.h"
#include "window_thread.h"

namespace {

// Why wine could not show a window here; nothing when it can.
std::optional<std::string> missingDisplay()
{
    if (!updater::test::underWine())
        return std::nullopt;
    wchar_t value[256];
    const DWORD length = GetEnvironmentVariableW(L"DISPLAY", value, 256);
    if (length == 0 || length >= 256)
        return std::string("DISPLAY is not set: wine needs an X server to show windows "
                           "(ctest starts an Xvfb for these tests: run them through ctest, "
                           "or set DISPLAY to a running X server)");
    // A local display ":N" or ":N.S" listens on /tmp/.X11-unix/XN.
    const std::wstring name(value, length);
    if (name.size() > 1 && name[0] == L':') {
        const std::wstring number = name.substr(1, name.find(L'.') == std::wstring::npos ? std::wstring::npos
                                                                                        : name.find(L'.') - 1);
        // Wine cannot take the attributes of a socket, but lists it.
        const std::wstring socket = L"Z:\\tmp\\.X11-unix\\X" + number;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(socket.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return "DISPLAY is " + updater::win32::fromWide(name) + ", but no X server listens there (no /tmp/.X11-unix/X" +
                   updater::win32::fromWide(number) + ")";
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
