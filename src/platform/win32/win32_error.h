#pragma once

#include <string>

#include "run_error.h"

namespace updater {

// Windows' error for an operation that a folder does not support
// (ERROR_DIRECTORY_NOT_SUPPORTED, which mingw's headers lack).
inline constexpr unsigned long kErrorFolderNotSupported = 336;

// The path as Windows users read it: "\" between folders.
std::string windowsPath(const std::string& path);

// Windows' own text for a Win32 error code (FormatMessageW, in the user's
// language), without the closing line break; "błąd <code>" when the system
// has no text for it.
std::string win32Message(unsigned long error);

// The error for a failed Win32 call on a path, as fileError() gives it for
// errno: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND and ERROR_INVALID_NAME
// give FileNotFound; ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS FileExists;
// ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION,
// ERROR_WRITE_PROTECT and ERROR_PRIVILEGE_NOT_HELD AccessDenied (a file that
// another program holds: the backup phase asks the user about it);
// ERROR_DIRECTORY PathNotFound; read, write, CRC and device faults
// InputOutput; anything else PathFileAccess. The detail names the path with
// "\" and Windows' own text.
RunError win32Error(unsigned long error, const std::string& path);

}  // namespace updater
