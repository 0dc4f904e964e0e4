#include "process_setup.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace updater {

void setUpMkreleaseProcess()
{
    // DLLs come from the system folder only, never from the current folder,
    // where anybody who can write there could plant one.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // No "insert a disk" box for a drive that is not ready.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Standard output carries what scripts read (the public key, a
    // checksum): the same bytes as on Linux, so no "\r" before "\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace updater
