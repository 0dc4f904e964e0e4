#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "ftp_server_fixture.h"

extern char** environ;

namespace updater::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Runs the interpreter with the script and the arguments; returns its
// process id. When `output` is not null, the child's standard output goes to
// a pipe whose read end is stored there.
int spawn(const std::vector<std::string>& scriptArguments, int* output)
{
    std::vector<std::string> arguments{kPython, FtpServerFixture::scriptPath()};
    arguments.insert(arguments.end(), scriptArguments.begin(), scriptArguments.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    }
    pid_t pid = -1;
    const int error = posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        close(pipeEnds[1]);
        *output = pipeEnds[0];
    }
    if (error != 0) {
        if (output != nullptr)
            close(*output);
        throw std::runtime_error(std::string("cannot start ") + kPython + ": " + std::strerror(error));
    }
    return pid;
}

// The first line the child writes, waiting at most 30 seconds.
std::string readLine(int fd)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line;
}

}  // namespace

std::string serverSidePath(const std::string& path)
{
    return path;
}

// The server prints its port on the standard output it is given.
ServerProcess startServerProcess(const std::vector<std::string>& arguments, const std::string&)
{
    int output = -1;
    const int pid = spawn(arguments, &output);
    const std::string line = readLine(output);
    close(output);
    const int port = std::atoi(line.c_str());
    if (port <= 0) {
        stopServerProcess(pid);
        throw std::runtime_error("the test FTP server did not start (it printed \"" + line + "\")");
    }
    return {pid, port};
}

void makeCertificate(const std::string& certificate, const std::string& key)
{
    int status = 0;
    const int maker = spawn({"--make-cert", certificate, key}, nullptr);
    waitpid(maker, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ftp_server.py --make-cert failed");
}

void stopServerProcess(int pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace updater::testing
