/*
 * Runs a real vsftpd process on the loopback address for as long as one object lives. The
 * constructor lays out the folders and, with TLS, the certificate, then makes the account and
 * tries up to three ports; startOn() writes the configuration for one port, spawns the server and
 * waits until it accepts a connection. The retry loop, the failure check and stop() all go by
 * pid_, which is positive only between a successful start and stop(). loginCount() and log() read
 * the server's log file afresh at each call.
 */
#include "vsftpd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ftp_server_fixture.h"

extern char** environ;

namespace updater::testing {

namespace {

namespace fs = std::filesystem;

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kPython = "/usr/bin/python3";

// A file that cannot be opened reads as "", with no error, so the message about a failed start can
// quote a log that vsftpd never came to write.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Connects to the port and closes at once. No command is sent, so these probes add no "OK LOGIN"
// line for loginCount() to count.
bool listens(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

}  // namespace

std::string VsftpdServer::unavailableReason()
{
    if (geteuid() != 0)
        return "vsftpd needs root here (a local account and its logins)";
    // F_OK asks only whether the path exists; the first one missing is the one reported.
    for (const char* needed : {kVsftpd, "/usr/sbin/useradd", "/usr/sbin/chpasswd", "/etc/pam.d/vsftpd", kPython})
        if (access(needed, F_OK) != 0)
            return std::string(needed) + " is missing (scripts/setup installs vsftpd)";
    return {};
}

VsftpdServer::VsftpdServer(VsftpdOptions options) : options_(std::move(options))
{
    // The destructor does not run for an object whose constructor throws, so the catch block below
    // has to end the server and the account itself.
    try {
        // The account's sessions must pass through to its home.
        chmod(root_.c_str(), 0711);
        home_ = root_ + "/home";
        fs::create_directory(home_);
        fs::create_directory(root_ + "/empty");
        configuration_ = root_ + "/vsftpd.conf";
        logFile_ = root_ + "/vsftpd.log";
        outputFile_ = root_ + "/vsftpd.out";
        if (options_.tls) {
            certificate_ = root_ + "/server.crt";
            key_ = root_ + "/server.key";
            const std::string script = FtpServerFixture::scriptPath();
            if (runTool(kPython, {script, "--make-cert", certificate_, key_}) != 0)
                throw std::runtime_error("ftp_server.py --make-cert failed");
        }
        // Made after the certificate, so a failure there leaves no account to remove.
        account_ = std::make_unique<LocalAccount>(home_, options_.password);
        // A free port can be taken by someone else before vsftpd binds it.
        for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt)
            startOn(closedLoopbackPort());
        // The output file is opened for appending, so the message holds what every attempt
        // printed.
        if (pid_ < 0)
            throw std::runtime_error("vsftpd did not start: " + readAll(outputFile_) + readAll(logFile_));
    } catch (...) {
        stop();
        account_.reset();
        throw;
    }
}

VsftpdServer::~VsftpdServer()
{
    // The server goes first, so that it takes no new login while the account is being removed.
    stop();
    account_.reset();
}

void VsftpdServer::writeConfiguration(int port) const
{
    std::ofstream out(configuration_);
    // With background=NO vsftpd stays the process that was spawned, so waitpid() and kill() on
    // that pid reach the server itself. With write_enable=NO clients cannot change the files that
    // putFile() laid out.
    out << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port << "\n"
        << "background=NO\n"
        << "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=NO\n"
        // Passive data connections on any free port.
        << "pasv_enable=YES\nport_enable=NO\n"
        << "pam_service_name=vsftpd\nsecure_chroot_dir=" << root_ << "/empty\n"
        // The sandboxes need kernel features a container may lack.
        << "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
        << "xferlog_enable=YES\nlog_ftp_protocol=YES\nvsftpd_log_file=" << logFile_ << "\n";
    if (options_.tls)
        out << "ssl_enable=YES\nrsa_cert_file=" << certificate_ << "\nrsa_private_key_file=" << key_ << "\n"
            << "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
            << "require_ssl_reuse=" << (options_.requireSslReuse ? "YES" : "NO") << "\n"
            << "ssl_ciphers=HIGH\n";
}

// True means that pid_ and port_ are set; false means that the child is already reaped and another
// port may be tried. A failed spawn throws instead, which ends the attempts.
bool VsftpdServer::startOn(int port)
{
    writeConfiguration(port);
    // argv points into these strings, so they must stay unchanged until posix_spawn() has
    // returned.
    std::vector<std::string> arguments{kVsftpd, configuration_};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // File actions run in the order they were added: standard output is the file by now, and
    // standard error joins it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn() returns the error number itself, hence strerror(error) and not errno.
    const int error = posix_spawn(&pid, kVsftpd, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start vsftpd: ") + std::strerror(error));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // This call also reaps a child that has ended, so its pid must not be stored or killed
        // afterwards.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return false;  // it ended: the port was taken, or the configuration refused
        if (listens(port)) {
            pid_ = pid;
            port_ = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running after ten seconds but not answering: it is killed and reaped before the next
    // attempt rewrites the configuration.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

void VsftpdServer::stop()
{
    // Its sessions run in processes of their own; they end with their client,
    // and the account's end takes any that is left.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // Makes a second call do nothing, and keeps a pid the system may reuse from being killed.
        pid_ = -1;
    }
}

void VsftpdServer::putFile(const std::string& relativePath, const std::string& content) const
{
    // An absolute relativePath would replace home_ here, as the path operator works.
    const fs::path path = fs::path(home_) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    // A failed open or write leaves the stream in error, so this one check after the flush covers
    // both.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

// Counts log lines that contain "OK LOGIN"; refused logins do not match, and a log not yet written
// gives 0.
int VsftpdServer::loginCount() const
{
    std::istringstream in(readAll(logFile_));
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find("OK LOGIN") != std::string::npos ? 1 : 0;
    return count;
}

std::string VsftpdServer::log() const
{
    return readAll(logFile_);
}

}  // namespace updater::testing
