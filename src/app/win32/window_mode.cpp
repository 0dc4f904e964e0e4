#include <windows.h>

#include "run_modes.h"
#include "wide_text.h"
#include "window_services.h"

namespace updater {

int runWithWindow(int&, char**, const std::string&)
{
    // The window of this system is not part of this build yet: say how to
    // run the update without it.
    MessageBoxW(nullptr,
                win32::toWide("Ta wersja programu aktualizującego działa tylko bez okna:\r\n"
                              "updater.exe --unattended")
                    .c_str(),
                win32::toWide(kAppTitle).c_str(), MB_OK | MB_ICONINFORMATION);
    return kExitUsage;
}

}  // namespace updater
