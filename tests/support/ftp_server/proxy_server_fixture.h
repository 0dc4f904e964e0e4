#pragma once

#include <string>
#include <vector>

#include "temp_folder.h"

namespace updater::testing {

// How the test proxy runs.
struct ProxyServerOptions {
    enum class Kind { Http, Socks5 };
    Kind kind = Kind::Http;
    // A login the proxy requires (HTTP: Basic, 407 otherwise; SOCKS5:
    // user/password); none when the user is empty.
    std::string user;
    std::string password;
};

// One tunnel the proxy was asked for.
struct ProxyTunnel {
    std::string target;       // "127.0.0.1:2121"
    std::string status;       // "200" when opened, else why not ("407", "502", "refused")
    bool closed = false;      // it has ended: the byte counts are known
    long long bytesUp = 0;    // from the client to the server
    long long bytesDown = 0;  // from the server to the client
};

// A real proxy (tests/support/ftp_server/proxy_server.py, started through
// ftp_server.py --proxy by /usr/bin/python3) on 127.0.0.1 and a free port:
// an HTTP proxy that only tunnels (CONNECT), or a SOCKS5 proxy. It writes
// down every tunnel. Killed when the fixture is destroyed.
class ProxyServerFixture {
public:
    // Starts the proxy and returns once it listens. Throws
    // std::runtime_error when it cannot be started.
    explicit ProxyServerFixture(ProxyServerOptions options = {});
    ~ProxyServerFixture();

    ProxyServerFixture(const ProxyServerFixture&) = delete;
    ProxyServerFixture& operator=(const ProxyServerFixture&) = delete;

    int port() const { return port_; }
    // The proxy's address as the settings name it, with the login when
    // `withLogin`: "http://user:password@127.0.0.1:port".
    std::string url(bool withLogin = true) const;

    // Every tunnel asked for so far, in the order asked; waits up to two
    // seconds for those opened to close, so that their bytes are known.
    std::vector<ProxyTunnel> tunnels() const;
    // The bytes carried from the server to the client through the tunnels
    // to `port` (all ports of the host when 0).
    long long bytesDownFrom(int port = 0) const;

private:
    ProxyServerOptions options_;
    test::TempFolder folder_{"proxy-server"};
    std::string root_ = folder_.root();
    std::string log_;
    int port_ = 0;
    int pid_ = -1;
};

}  // namespace updater::testing
