/*
 * Turns Win32 error codes into the program's own errors: win32Error picks the number and joins the
 * path from windowsPath with the text from win32Message. The code comes in as a parameter, so
 * callers have to save GetLastError() before another call changes it.
 */
#include "win32_error.h"

#include <windows.h>

#include "wide_text.h"

namespace updater {

std::string windowsPath(const std::string& path)
{
    std::string shown = path;
    for (char& c : shown)
        if (c == '/')
            c = '\\';
    return shown;
}

std::string win32Message(unsigned long error)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast and the LocalFree below. IGNORE_INSERTS leaves marks such as "%1" as they are,
    // since no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr)
        LocalFree(text);
    // "Access is denied.\r\n" becomes "Access is denied", which fits inside the brackets that
    // win32Error puts around it.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                                message.back() == L'.'))
        message.pop_back();
    if (message.empty())
        return "błąd " + std::to_string(error);
    return win32::fromWide(message);
}

RunError win32Error(unsigned long error, const std::string& path)
{
    ErrorNumber number = ErrorNumber::PathFileAccess;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        number = ErrorNumber::FileNotFound;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        number = ErrorNumber::FileExists;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_NETWORK_ACCESS_DENIED:
        number = ErrorNumber::AccessDenied;
        break;
    case ERROR_DIRECTORY:
        number = ErrorNumber::PathNotFound;
        break;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        number = ErrorNumber::InputOutput;
        break;
    default:
        break;
    }
    return RunError(number, windowsPath(path) + " (" + win32Message(error) + ")");
}

}  // namespace updater
