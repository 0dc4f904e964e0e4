/*
 * Points the shared end-to-end fixture at updater.exe under wine and supplies the path, JSON and
 * file-holding helpers its Windows tests use.
 */
#include "windows_fixture.h"

namespace updater::e2e {

WindowsUpdaterTest::WindowsUpdaterTest()
{
    binary_ = WINDOWS_UPDATER;
    programName_ = "updater.exe";
    runner_ = {WINE_LOADER};
}

std::string WindowsUpdaterTest::windowsPath(const std::string& linuxPath)
{
    std::string path = "Z:" + linuxPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string WindowsUpdaterTest::jsonEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        // Z:\tmp becomes Z:\\tmp; control characters such as newlines pass through unescaped.
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::unique_ptr<UpdaterProcess> WindowsUpdaterTest::holdProgramFile(const std::string& name, int seconds) const
{
    auto holder = std::make_unique<UpdaterProcess>(
        WINE_LOADER, std::vector<std::string>{FILE_HOLDER, windowsPath(program_ + "/" + name), std::to_string(seconds)},
        cleanEnvironment());
    // Waiting for "held" on standard output keeps a test from starting the updater before the file
    // is open.
    const bool held = holder->waitFor([](const std::string& out, const std::string&) { return out.find("held") != std::string::npos; },
                                      std::chrono::seconds(20));
    // ASSERT_TRUE cannot stand in a function returning a value, so the holder is returned even
    // after a time-out.
    EXPECT_TRUE(held) << "file_holder did not take " << name << ": " << holder->err();
    return holder;
}

}  // namespace updater::e2e
