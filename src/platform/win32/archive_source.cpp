#include "win32_error.h"
#include "win32_files.h"
#include "zip_archive.h"

namespace updater::ziplib {

zip_source_t* openArchiveSource(const std::string& path, std::unique_ptr<char[]>&)
{
    // libzip's own Win32 source, by the wide long path: the C library's
    // fopen would read a UTF-8 name in the ANSI code page.
    const std::wstring wide = win32::longPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw systemFailure(UnzipStatus::CannotOpen, windowsPath(path), SystemError{GetLastError()});
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_win32w_create(wide.c_str(), 0, -1, &error);
    if (source == nullptr) {
        Failure failure{UnzipStatus::CannotOpen, windowsPath(path) + ": " + zip_error_strerror(&error)};
        zip_error_fini(&error);
        throw failure;
    }
    zip_error_fini(&error);
    return source;
}

}  // namespace updater::ziplib
