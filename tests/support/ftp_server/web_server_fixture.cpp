/*
 * Runs an HTTPS server as a separate process and works with it through files in one temporary
 * folder. The constructor makes the served folder and the certificate, turns the options into
 * arguments and keeps the process id and port it gets back. putFile adds content to the served
 * folder; requests parses the server's log afresh on each call, and bodyBytesSent sums over its
 * result. The destructor body stops the process before the folder member is destroyed.
 */
#include "web_server_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server_process.h"

namespace updater::testing {

WebServerFixture::WebServerFixture(WebServerOptions options) : options_(std::move(options))
{
    home_ = root_ + "/home";
    requestLog_ = root_ + "/requests.log";
    certificate_ = root_ + "/server.crt";
    const std::string key = root_ + "/server.key";
    std::filesystem::create_directory(test::fsPath(home_));
    makeCertificate(certificate_, key);

    // Port 0 asks the system for a free port; the real number comes back from startServerProcess.
    std::vector<std::string> arguments{"--https",         "--host", host_, "--port", "0",
                                       "--home",          serverSidePath(home_),
                                       "--tls",           serverSidePath(certificate_), serverSidePath(key),
                                       "--request-log",   serverSidePath(requestLog_)};
    if (!options_.user.empty())
        arguments.insert(arguments.end(), {"--user", options_.user, "--password", options_.password});
    // Offset 0 is a real cut position, so only negative values leave the argument out.
    if (options_.cutAt >= 0)
        arguments.insert(arguments.end(), {"--cut-at", std::to_string(options_.cutAt)});
    if (options_.throttleBytesPerSecond > 0)
        arguments.insert(arguments.end(), {"--throttle", std::to_string(options_.throttleBytesPerSecond)});
    if (options_.noRanges)
        arguments.push_back("--no-ranges");
    if (!options_.redirect.first.empty())
        arguments.insert(arguments.end(), {"--redirect", options_.redirect.first, options_.redirect.second});

    const ServerProcess server = startServerProcess(arguments, root_);
    pid_ = server.pid;
    port_ = server.port;
}

WebServerFixture::~WebServerFixture()
{
    if (pid_ > 0)
        stopServerProcess(pid_);
}

void WebServerFixture::putFile(const std::string& relativePath, const std::string& content) const
{
    const std::filesystem::path path = test::fsPath(home_ + "/" + relativePath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    // The flush brings out errors still hidden in the buffer; a stream that never opened fails
    // here too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + test::utf8Path(path));
}

std::vector<WebRequest> WebServerFixture::requests() const
{
    std::vector<WebRequest> requests;
    std::ifstream in(test::fsPath(requestLog_));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        WebRequest request;
        std::string cut;
        // A line with only four fields leaves `cut` empty, so both flags end up false.
        fields >> request.method >> request.path >> request.status >> request.bodyBytes >> cut;
        request.cut = cut == "cut";
        request.gone = cut == "gone";
        requests.push_back(request);
    }
    return requests;
}

long long WebServerFixture::bodyBytesSent(const std::string& suffix) const
{
    long long sent = 0;
    // The size check keeps the unsigned subtraction from wrapping; an empty suffix matches every
    // path.
    for (const WebRequest& request : requests())
        if (request.path.size() >= suffix.size() &&
            request.path.compare(request.path.size() - suffix.size(), suffix.size(), suffix) == 0)
            sent += request.bodyBytes;
    return sent;
}

}  // namespace updater::testing
