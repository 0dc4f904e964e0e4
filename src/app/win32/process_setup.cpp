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

    // The program has no console of its own (it is a window program): one
    // started from cmd.exe or PowerShell writes to the console it came from,
    // unless its output is redirected already.
    const bool redirectedOut = hasStandardHandle(STD_OUTPUT_HANDLE);
    const bool redirectedErr = hasStandardHandle(STD_ERROR_HANDLE);
    if ((!redirectedOut || !redirectedErr) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!redirectedOut)
            std::freopen("CONOUT$", "w", stdout);
        if (!redirectedErr)
            std::freopen("CONOUT$", "w", stderr);
    }
    // The text written is UTF-8, byte for byte as on Linux: no "\r" added to
    // a line, and a console shows it as UTF-8.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace updater

namespace updater {

void keepRunningWithoutReader()
{
    // A write to a pipe whose reader has gone fails; Windows ends nothing.
}

}  // namespace updater
