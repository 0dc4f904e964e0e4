#pragma once

#include <windows.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_error.h"
#include "temp_folder.h"
#include "wide_text.h"
#include "win32_error.h"
#include "win32_files.h"

namespace updater::test {

// Runs `action` and checks that it throws RunError with this number and a
// description that names `mentions` (a path given with "/" is looked for as
// Windows shows it, with "\").
inline void expectRunError(const std::function<void()>& action, ErrorNumber number, const std::string& mentions)
{
    try {
        action();
        ADD_FAILURE() << "expected RunError " << static_cast<int>(number) << ", nothing was thrown";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), number) << error.description();
        EXPECT_THAT(error.description(), ::testing::HasSubstr(windowsPath(mentions)));
    }
}

// Sets the file's last modification time (UTC seconds since 1970).
inline void setModified(const std::string& path, std::time_t moment)
{
    const win32::Handle file(CreateFileW(win32::longPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const auto time = win32::fileTimeOf(moment);
    if (!file.valid() || !time || !SetFileTime(file.get(), nullptr, nullptr, &*time))
        throw std::runtime_error("cannot set the time of " + path);
}

// The file's last modification as UTC seconds since 1970.
inline std::time_t modifiedAt(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(win32::longPath(path).c_str(), GetFileExInfoStandard, &data))
        throw std::runtime_error("cannot examine " + path);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return static_cast<std::time_t>(ticks / 10000000ULL) - 11644473600LL;
}

// How many names the file has (its hard links).
inline DWORD linkCount(const std::string& path)
{
    const win32::Handle file = win32::openForFacts(path);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info))
        throw std::runtime_error("cannot examine " + path);
    return info.nNumberOfLinks;
}

// The folder of the running test program, with "/".
inline std::string ownFolder()
{
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    std::string path = win32::fromWide(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path.substr(0, path.find_last_of('/'));
}

// The helper program beside the tests (tests/support/win32_helper).
inline std::string helperPath()
{
    return ownFolder() + "/win32_helper.exe";
}

// A second process, ended (as if killed) when the object goes.
class OtherProcess {
public:
    // Starts `program` with the arguments, each quoted. Throws
    // std::runtime_error when it cannot be started.
    OtherProcess(const std::string& program, const std::vector<std::string>& arguments)
    {
        std::string command = "\"" + windowsPath(program) + "\"";
        for (const std::string& argument : arguments)
            command += " \"" + argument + "\"";
        std::wstring wide = win32::toWide(command);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            throw std::runtime_error("cannot start " + command + ": " + win32Message(GetLastError()));
        CloseHandle(process.hThread);
        process_ = process.hProcess;
    }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;
    ~OtherProcess()
    {
        kill();
        CloseHandle(process_);
    }

    // Ends the process at once, as a crash or a kill would, and waits for it.
    void kill()
    {
        TerminateProcess(process_, 9);
        WaitForSingleObject(process_, 10000);
    }

    // The exit code once the process has ended by itself (within 30 s);
    // STILL_ACTIVE when it has not.
    // The process's id, as Windows tells it to other programs.
    DWORD id() const { return GetProcessId(process_); }

    DWORD exitCode()
    {
        WaitForSingleObject(process_, 30000);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_, &code);
        return code;
    }

    // Waits (up to 30 s) until the file `marker` appears or the process
    // ends; true when the marker came.
    bool waitFor(const std::string& marker)
    {
        for (int i = 0; i < 3000; ++i) {
            if (GetFileAttributesW(win32::longPath(marker).c_str()) != INVALID_FILE_ATTRIBUTES)
                return true;
            if (WaitForSingleObject(process_, 10) == WAIT_OBJECT_0)
                return GetFileAttributesW(win32::longPath(marker).c_str()) != INVALID_FILE_ATTRIBUTES;
        }
        return false;
    }

private:
    HANDLE process_ = nullptr;
};

}  // namespace updater::test
