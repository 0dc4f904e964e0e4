#include "process_setup.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace updater {
namespace {

// Whether the standard handle leads somewhere (a file, a pipe, a console).
bool hasStandardHandle(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void setUpProcess()
{
    // DLLs come from the system folder only, never from the program folder
    // or the current one, where anybody who can write there could plant one.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // No "insert a disk" box for a drive that is not ready.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The text written is UTF-8, byte for byte as on Linux: no "\r" added to
    // a line.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void useStartingConsole()
{
    // Output that is redirected (a file, a pipe) stays where it goes; only
    // streams that lead nowhere are pointed at the console. Attaching fails
    // harmlessly when there is no console, or when the program is attached
    // already.
    const bool redirectedOut = hasStandardHandle(STD_OUTPUT_HANDLE);
    const bool redirectedErr = hasStandardHandle(STD_ERROR_HANDLE);
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!redirectedOut && std::freopen("CONOUT$", "w", stdout) != nullptr)
            _setmode(_fileno(stdout), _O_BINARY);
        if (!redirectedErr && std::freopen("CONOUT$", "w", stderr) != nullptr)
            _setmode(_fileno(stderr), _O_BINARY);
    }
    // A console shows the UTF-8 text as such.
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace updater

namespace updater {

void keepRunningWithoutReader()
{
    // A write to a pipe whose reader has gone fails; Windows ends nothing.
}

}  // namespace updater
