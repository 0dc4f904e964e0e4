#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace updater::e2e {

// The Windows updater.exe in a fresh program folder, run under wine: the
// same program folder, server and releases as the Linux end-to-end tests.
// Under wine the folder /tmp/x is Z:\tmp\x.
class WindowsUpdaterTest : public UpdaterE2eTest {
public:
    WindowsUpdaterTest();

    // A Linux path as the Windows program names it in its messages
    // ("/tmp/a/b" is "Z:\tmp\a\b").
    static std::string windowsPath(const std::string& linuxPath);

    // A text as it stands inside a JSON string: "\" and '"' escaped.
    static std::string jsonEscaped(const std::string& text);

    // Starts file_holder.exe holding a file of the program folder open, as a
    // running program holds its own, for `seconds`; returns once it holds it.
    std::unique_ptr<UpdaterProcess> holdProgramFile(const std::string& name, int seconds) const;
};

}  // namespace updater::e2e
