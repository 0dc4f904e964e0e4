// Opens wine's desktop for the window tests: wine starts its desktop and
// services with the first program that makes a window, and they keep that
// program's standard output. Started by the tests' fixture with its output
// in a log, they never hold on to a test's output (which CTest would wait
// for).
#include <windows.h>

int main()
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr)
        return 1;
    ShowWindow(window, SW_SHOWNA);
    DestroyWindow(window);
    return 0;
}
