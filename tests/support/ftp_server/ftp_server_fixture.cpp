#include "ftp_server_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace updater::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Runs the interpreter with the arguments; returns its process id. When
// `output` is not null, the child's standard output goes to a pipe whose
// read end is stored there.
int spawn(const std::vector<std::string>& arguments, int* output)
{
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

std::string FtpServerFixture::scriptPath()
{
    return FTP_SERVER_SCRIPT;
}

FtpServerFixture::FtpServerFixture(FtpServerOptions options) : options_(std::move(options))
{
    home_ = root_ + "/home";
    loginLog_ = root_ + "/logins.log";
    std::filesystem::create_directory(home_);

    std::vector<std::string> arguments{kPython, scriptPath(), "--host", host_, "--port", "0"};
    if (options_.silent) {
        arguments.push_back("--silent");
    } else {
        arguments.insert(arguments.end(), {"--home", home_, "--user", options_.user, "--password",
                                           options_.password, "--login-log", loginLog_});
        if (options_.tls) {
            certificate_ = root_ + "/server.crt";
            const std::string key = root_ + "/server.key";
            int status = 0;
            const int maker = spawn({kPython, scriptPath(), "--make-cert", certificate_, key}, nullptr);
            waitpid(maker, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                throw std::runtime_error("ftp_server.py --make-cert failed");
            arguments.insert(arguments.end(), {"--tls", certificate_, key});
        }
        if (options_.throttleBytesPerSecond > 0)
            arguments.insert(arguments.end(), {"--throttle", std::to_string(options_.throttleBytesPerSecond)});
        if (options_.noSize)
            arguments.push_back("--no-size");
        if (options_.ignoreQuit)
            arguments.push_back("--ignore-quit");
        if (options_.withholdRetrEnd)
            arguments.push_back("--withhold-retr-end");
    }

    int output = -1;
    pid_ = spawn(arguments, &output);
    const std::string line = readLine(output);
    close(output);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the test FTP server did not start (it printed \"" + line + "\")");
    }
}

FtpServerFixture::~FtpServerFixture()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void FtpServerFixture::putFile(const std::string& relativePath, const std::string& content) const
{
    const std::filesystem::path path = std::filesystem::path(home_) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

int FtpServerFixture::loginCount() const
{
    std::ifstream in(loginLog_);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

int FtpServerFixture::secureLoginCount() const
{
    std::ifstream in(loginLog_);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find(" tls ") != std::string::npos ? 1 : 0;
    return count;
}

int closedLoopbackPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

}  // namespace updater::testing
