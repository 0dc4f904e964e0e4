#include "server_process.h"

#include <windows.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ftp_server_fixture.h"
#include "temp_folder.h"
#include "wide_text.h"

// Under wine a Windows program can start a Unix program, but hands it none of
// its pipes, learns no exit code of it and cannot wait for it. So the server
// writes its port and process id into a file and its output into another,
// ends by itself once this program's process has gone, and is stopped with
// /bin/kill, its end seen in /proc (wine's drive Z: is the Unix root).
namespace updater::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr std::chrono::seconds kStartLimit{30};
constexpr std::chrono::seconds kStopLimit{10};

// An argument as a command line carries it: split back by the rules of
// CommandLineToArgvW, which wine also follows for a Unix program.
std::string quoted(const std::string& argument)
{
    std::string result = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        result.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, '\\');
    return result + "\"";
}

// Starts the Unix program (a Unix path) with the arguments, without waiting
// for it; false when it cannot be started.
bool startUnixProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string command = program;
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    std::wstring wide = win32::toWide(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The handles wine gives back for a Unix program are left alone: they
    // stand for no process, and wine may fill them with whatever lay on its
    // stack, so closing them could close a handle of this program's (a
    // thread's, whose join would then never end).
    return CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != 0;
}

// The whole file, or nothing while it cannot be opened.
std::optional<std::string> fileText(const std::string& path)
{
    std::ifstream in(test::fsPath(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Checks `ready` every 10 ms until it holds or `limit` has passed; whether it
// holds.
bool pollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end)
            return ready();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The Unix process id of this program (wine runs it as a Unix process,
// whose /proc/self this reads). Throws std::runtime_error.
int ownUnixPid()
{
    static const int pid = [] {
        const std::optional<std::string> stat = fileText("Z:/proc/self/stat");
        const int read = stat ? std::atoi(stat->c_str()) : 0;
        if (read <= 0)
            throw std::runtime_error("cannot read this program's Unix process id from Z:/proc/self/stat");
        return read;
    }();
    return pid;
}

// Whether the Unix process has ended: it is gone from /proc, or only its exit
// status waits there to be collected.
bool processEnded(int pid)
{
    const std::optional<std::string> stat = fileText("Z:/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    // "<pid> (<name>) <state> ...", where the name may hold ") ".
    const std::size_t name = stat->rfind(") ");
    return name != std::string::npos && name + 2 < stat->size() && (*stat)[name + 2] == 'Z';
}

}  // namespace

std::string serverSidePath(const std::string& path)
{
    using UnixFileName = char* (*)(const WCHAR*);
    // Cast through a plain function pointer: GetProcAddress's type matches no
    // function's.
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr)
        throw std::runtime_error("no wine here to give the Unix path of " + path);
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/')
            c = '\\';
    char* unixPath = unixFileName(win32::toWide(windowsPath).c_str());
    if (unixPath == nullptr)
        throw std::runtime_error("wine gives no Unix path for " + path);
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

ServerProcess startServerProcess(const std::vector<std::string>& arguments, const std::string& scratch)
{
    const std::string portFile = scratch + "/server.port";
    const std::string output = scratch + "/server.log";
    std::vector<std::string> all{FtpServerFixture::scriptPath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.insert(all.end(), {"--port-file", serverSidePath(portFile), "--output", serverSidePath(output), "--watch-pid",
                           std::to_string(ownUnixPid())});
    if (!startUnixProgram(kPython, all))
        throw std::runtime_error(std::string("cannot start ") + kPython + " (error " + std::to_string(GetLastError()) + ")");

    std::optional<std::string> announced;
    pollUntil([&] { return (announced = fileText(portFile)).has_value(); }, kStartLimit);
    int port = 0;
    int pid = -1;
    if (announced)
        std::istringstream(*announced) >> port >> pid;
    if (port <= 0 || pid <= 0) {
        if (pid > 0)
            stopServerProcess(pid);
        throw std::runtime_error("the test FTP server did not start (port file \"" + announced.value_or("") +
                                 "\", output \"" + fileText(output).value_or("") + "\")");
    }
    return {pid, port};
}

// The script writes the key, then the certificate, each under its name only
// once whole.
void makeCertificate(const std::string& certificate, const std::string& key)
{
    if (!startUnixProgram(kPython, {FtpServerFixture::scriptPath(), "--make-cert", serverSidePath(certificate),
                                    serverSidePath(key)}))
        throw std::runtime_error(std::string("cannot start ") + kPython + " (error " + std::to_string(GetLastError()) + ")");
    if (!pollUntil([&] { return fileText(certificate).has_value(); }, kStartLimit))
        throw std::runtime_error("ftp_server.py --make-cert wrote no certificate within 30 s");
}

void stopServerProcess(int pid)
{
    // Should kill not start, the server still ends with this program.
    if (startUnixProgram("/bin/kill", {"-KILL", std::to_string(pid)}))
        pollUntil([pid] { return processEnded(pid); }, kStopLimit);
}

}  // namespace updater::testing
