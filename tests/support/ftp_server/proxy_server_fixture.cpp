#include "proxy_server_fixture.h"

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "server_process.h"

namespace updater::testing {

ProxyServerFixture::ProxyServerFixture(ProxyServerOptions options) : options_(std::move(options))
{
    log_ = root_ + "/tunnels.log";
    std::vector<std::string> arguments{"--proxy",       options_.kind == ProxyServerOptions::Kind::Http ? "http" : "socks5",
                                       "--host",        "127.0.0.1", "--port", "0",
                                       "--request-log", serverSidePath(log_)};
    if (!options_.user.empty())
        arguments.insert(arguments.end(), {"--proxy-user", options_.user, "--proxy-password", options_.password});
    const ServerProcess server = startServerProcess(arguments, root_);
    pid_ = server.pid;
    port_ = server.port;
}

ProxyServerFixture::~ProxyServerFixture()
{
    if (pid_ > 0)
        stopServerProcess(pid_);
}

std::string ProxyServerFixture::url(bool withLogin) const
{
    const std::string scheme = options_.kind == ProxyServerOptions::Kind::Http ? "http://" : "socks5h://";
    const std::string login = withLogin && !options_.user.empty() ? options_.user + ":" + options_.password + "@" : "";
    return scheme + login + "127.0.0.1:" + std::to_string(port_);
}

std::vector<ProxyTunnel> ProxyServerFixture::tunnels() const
{
    std::vector<ProxyTunnel> tunnels;
    for (int attempt = 0; attempt < 40; ++attempt) {
        tunnels.clear();
        std::map<std::string, std::vector<std::size_t>> open;  // by target, not yet closed
        std::ifstream in(test::fsPath(log_));
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string what;
            fields >> what;
            if (what == "open") {
                ProxyTunnel tunnel;
                std::string kind;
                fields >> kind >> tunnel.target >> tunnel.status;
                tunnel.closed = tunnel.status != "200";
                if (!tunnel.closed)
                    open[tunnel.target].push_back(tunnels.size());
                tunnels.push_back(tunnel);
            } else if (what == "close") {
                std::string target;
                long long up = 0;
                long long down = 0;
                fields >> target >> up >> down;
                auto& waiting = open[target];
                if (!waiting.empty()) {
                    ProxyTunnel& tunnel = tunnels[waiting.front()];
                    waiting.erase(waiting.begin());
                    tunnel.closed = true;
                    tunnel.bytesUp = up;
                    tunnel.bytesDown = down;
                }
            }
        }
        bool allClosed = true;
        for (const ProxyTunnel& tunnel : tunnels)
            allClosed = allClosed && tunnel.closed;
        if (allClosed)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return tunnels;
}

long long ProxyServerFixture::bytesDownFrom(int port) const
{
    long long bytes = 0;
    for (const ProxyTunnel& tunnel : tunnels())
        if (port == 0 || tunnel.target.ends_with(":" + std::to_string(port)))
            bytes += tunnel.bytesDown;
    return bytes;
}

}  // namespace updater::testing
