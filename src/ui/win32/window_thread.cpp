#include "window_thread.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

namespace updater {

WindowThread::WindowThread()
{
    // A thread already in an apartment of another kind keeps it: the imaging
    // components work in either.
    comEntered_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
}

WindowThread::~WindowThread()
{
    if (comEntered_)
        CoUninitialize();
}

}  // namespace updater
