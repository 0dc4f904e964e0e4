#pragma once

#include <windows.h>

namespace updater::test {

// Whether the program runs under wine rather than on Windows itself.
inline bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace updater::test
