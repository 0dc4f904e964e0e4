#include <gtest/gtest.h>

#include "run_paths.h"

namespace updater {
namespace {

struct ShownCase {
    const char* path;
    const char* shown;
};

// Paths inside the program use "/"; messages show a Windows path as Windows
// users read it, and leave every other path alone.
TEST(ShownPath, ShowsWindowsPathsWithBackslashesOnly)
{
    const ShownCase cases[] = {
        {"C:/Program Files/Klient/upd/info.dat", "C:\\Program Files\\Klient\\upd\\info.dat"},
        {"z:/tmp/Program Klienta", "z:\\tmp\\Program Klienta"},
        {"//serwer/udział/Klient/KLIENT.EXE", "\\\\serwer\\udział\\Klient\\KLIENT.EXE"},
        {"C:\\Klient/DANE\\X.DAT", "C:\\Klient\\DANE\\X.DAT"},
        {"/opt/Program Klienta/upd/info.dat", "/opt/Program Klienta/upd/info.dat"},
        {"/home/a:b/c", "/home/a:b/c"},
        {"relative/name", "relative/name"},
        {"", ""},
    };
    for (const ShownCase& c : cases)
        EXPECT_EQ(shownPath(c.path), c.shown) << c.path;
}

}  // namespace
}  // namespace updater
