// file_holder.exe PATH SECONDS
// Opens PATH as a running program holds its files (others may read it, but
// neither write, rename nor delete it), says "held" on standard output, and
// keeps it open for SECONDS seconds (or until killed). Exit status 0, or 1
// when the file cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fputs("usage: file_holder PATH SECONDS\n", stderr);
        return 2;
    }
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open: error %lu\n", GetLastError());
        return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10) * 1000));
    CloseHandle(file);
    return 0;
}
