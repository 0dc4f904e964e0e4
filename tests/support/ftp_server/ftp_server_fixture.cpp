#include "ftp_server_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "server_process.h"

namespace updater::testing {

std::string FtpServerFixture::scriptPath()
{
    return FTP_SERVER_SCRIPT;
}

FtpServerFixture::FtpServerFixture(FtpServerOptions options) : options_(std::move(options))
{
    home_ = root_ + "/home";
    loginLog_ = root_ + "/logins.log";
    transferLog_ = root_ + "/transfers.log";
    commandLog_ = root_ + "/commands.log";
    std::filesystem::create_directory(test::fsPath(home_));

    std::vector<std::string> arguments{"--host", host_, "--port", "0"};
    if (options_.silent) {
        arguments.push_back("--silent");
    } else {
        arguments.insert(arguments.end(), {"--home", serverSidePath(home_), "--user", options_.user, "--password",
                                           options_.password, "--login-log", serverSidePath(loginLog_),
                                           "--transfer-log", serverSidePath(transferLog_), "--command-log",
                                           serverSidePath(commandLog_)});
        if (options_.tls) {
            certificate_ = root_ + "/server.crt";
            const std::string key = root_ + "/server.key";
            makeCertificate(certificate_, key);
            arguments.insert(arguments.end(), {"--tls", serverSidePath(certificate_), serverSidePath(key)});
        }
        if (options_.throttleBytesPerSecond > 0)
            arguments.insert(arguments.end(), {"--throttle", std::to_string(options_.throttleBytesPerSecond)});
        if (options_.noSize)
            arguments.push_back("--no-size");
        if (options_.ignoreQuit)
            arguments.push_back("--ignore-quit");
        if (options_.withholdRetrEnd)
            arguments.push_back("--withhold-retr-end");
        if (options_.cutAt >= 0)
            arguments.insert(arguments.end(), {"--cut-at", std::to_string(options_.cutAt), "--cut-reply",
                                               std::to_string(options_.cutReply), "--cut-times",
                                               std::to_string(options_.cutTimes)});
    }

    const ServerProcess server = startServerProcess(arguments, root_);
    pid_ = server.pid;
    port_ = server.port;
}

FtpServerFixture::~FtpServerFixture()
{
    if (pid_ > 0)
        stopServerProcess(pid_);
}

void FtpServerFixture::putFile(const std::string& relativePath, const std::string& content) const
{
    const std::filesystem::path path = test::fsPath(home_ + "/" + relativePath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out.flush())
        throw std::runtime_error("cannot write " + test::utf8Path(path));
}

int FtpServerFixture::loginCount() const
{
    std::ifstream in(test::fsPath(loginLog_));
    int count = 0;
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

int FtpServerFixture::secureLoginCount() const
{
    std::ifstream in(test::fsPath(loginLog_));
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find(" tls ") != std::string::npos ? 1 : 0;
    return count;
}

std::vector<FtpFileSent> FtpServerFixture::filesSent() const
{
    std::vector<FtpFileSent> files;
    std::ifstream in(test::fsPath(transferLog_));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        FtpFileSent file;
        std::string end;
        fields >> file.path >> file.restAt >> file.bytes >> end;
        file.complete = end == "complete";
        files.push_back(file);
    }
    return files;
}

std::vector<std::string> FtpServerFixture::commandsReceived() const
{
    std::vector<std::string> commands;
    std::ifstream in(test::fsPath(commandLog_));
    for (std::string line; std::getline(in, line);)
        commands.push_back(line);
    return commands;
}

long long FtpServerFixture::bytesSent(const std::string& suffix) const
{
    long long sent = 0;
    for (const FtpFileSent& file : filesSent())
        if (file.path.size() >= suffix.size() &&
            file.path.compare(file.path.size() - suffix.size(), suffix.size(), suffix) == 0)
            sent += file.bytes;
    return sent;
}

}  // namespace updater::testing
