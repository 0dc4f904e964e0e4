// How Win32 errors reach the engine, and how paths reach Win32 calls.
#include "win32_test_support.h"

namespace updater {
namespace {

struct ErrorCase {
    DWORD code;
    ErrorNumber expected;
};

// The numbers decide what the engine does: AccessDenied for a file another
// program holds leads the backup phase to its access prompt.
TEST(Win32Error, EachWin32ErrorGivesTheNumberItsErrnoCounterpartGives)
{
    // Several Win32 codes share one ErrorNumber: a missing file, a missing path and an invalid
    // name are all FileNotFound, while ERROR_DIRECTORY alone gives PathNotFound. Changing a row
    // changes how a caller that branches on number() reacts.
    const ErrorCase cases[] = {
        {ERROR_FILE_NOT_FOUND, ErrorNumber::FileNotFound},    {ERROR_PATH_NOT_FOUND, ErrorNumber::FileNotFound},
        {ERROR_INVALID_NAME, ErrorNumber::FileNotFound},      {ERROR_FILE_EXISTS, ErrorNumber::FileExists},
        {ERROR_ALREADY_EXISTS, ErrorNumber::FileExists},      {ERROR_ACCESS_DENIED, ErrorNumber::AccessDenied},
        {ERROR_SHARING_VIOLATION, ErrorNumber::AccessDenied}, {ERROR_LOCK_VIOLATION, ErrorNumber::AccessDenied},
        {ERROR_WRITE_PROTECT, ErrorNumber::AccessDenied},     {ERROR_DIRECTORY, ErrorNumber::PathNotFound},
        {ERROR_CRC, ErrorNumber::InputOutput},                {ERROR_DISK_FULL, ErrorNumber::PathFileAccess},
        {kErrorFolderNotSupported, ErrorNumber::PathFileAccess},
    };
    for (const ErrorCase& c : cases) {
        // The path goes in with "/" and is expected back with "\", so this checks the conversion
        // as well as the number. The expected text has the form "description: path (system
        // message)".
        const RunError error = win32Error(c.code, "C:/Program Files/Klient/klient.exe");
        EXPECT_EQ(error.number(), c.expected) << c.code;
        EXPECT_EQ(error.description(), std::string(describe(c.expected)) + ": C:\\Program Files\\Klient\\klient.exe (" +
                                           win32Message(c.code) + ")")
            << c.code;
    }
    // 0xE0001234 is 3758101044 in decimal: the fallback text prints the code as an unsigned
    // number, not as a negative one.
    EXPECT_EQ(win32Message(0xE0001234), "błąd 3758101044") << "a code the system has no text for";
}

TEST(Win32Paths, EveryPathTakesTheLongFormWithBackslashes)
{
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"C:/Program Files/Klient/upd/info.dat", L"\\\\?\\C:\\Program Files\\Klient\\upd\\info.dat"},
        {"C:\\Klient\\..\\Klient\\.\\ŻÓŁW.TXT", L"\\\\?\\C:\\Klient\\ŻÓŁW.TXT"},
        {"//serwer/udział/Klient/info.dat", L"\\\\?\\UNC\\serwer\\udział\\Klient\\info.dat"},
        {"\\\\serwer\\udział\\x", L"\\\\?\\UNC\\serwer\\udział\\x"},
        {"\\\\?\\C:\\już\\długa", L"\\\\?\\C:\\już\\długa"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(win32::longPath(given), expected) << given;

    // A relative path is taken from the current folder.
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_GT(length, 0u);
    std::wstring expected = L"\\\\?\\" + std::wstring(current, length);
    // GetCurrentDirectoryW ends its answer with a backslash only at a drive's root ("C:\"), so one
    // is added just where it is missing.
    if (expected.back() != L'\\')
        expected += L'\\';
    EXPECT_EQ(win32::longPath("upd/info.dat"), expected + L"upd\\info.dat");
}

}  // namespace
}  // namespace updater
