#pragma once

#include <string>
#include <utility>
#include <vector>

#include "temp_folder.h"

namespace updater::testing {

// How the test web server runs.
struct WebServerOptions {
    // Basic authentication for this account; none when the user is empty.
    std::string user;
    std::string password;
    // The first time a file's body would pass this byte offset, the
    // connection is cut there, under TLS, without its close (-1: never).
    long long cutAt = -1;
    // Sends bodies at no more than this many bytes per second.
    long throttleBytesPerSecond = 0;
    // Ignores Range, as a server without ranges does.
    bool noRanges = false;
    // Answers a path that starts with `first` with a 302 to `second` and
    // the rest of the path; `second` is a path of this server or a whole
    // URL, where "{port}" stands for the server's port.
    std::pair<std::string, std::string> redirect;
};

// One request the web server answered.
struct WebRequest {
    std::string method;   // GET or HEAD
    std::string path;     // as requested ("/qv_1/info.dat")
    int status = 0;
    long long bodyBytes = 0;  // what it sent of the body
    bool cut = false;         // the connection was cut in the body
    bool gone = false;        // the client went away in the body
};

// A real HTTPS server (tests/support/ftp_server/web_server.py, started
// through ftp_server.py --https by /usr/bin/python3) on 127.0.0.1 and a free
// port, with a fresh self-signed certificate, serving a fresh folder the way
// a static web server does (GET, HEAD, ranges, ETag, Last-Modified). It
// writes down every request. Killed, and its folders removed, when the
// fixture is destroyed.
class WebServerFixture {
public:
    // Starts the server and returns once it listens. Throws
    // std::runtime_error when it cannot be started.
    explicit WebServerFixture(WebServerOptions options = {});
    ~WebServerFixture();

    WebServerFixture(const WebServerFixture&) = delete;
    WebServerFixture& operator=(const WebServerFixture&) = delete;

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // The folder served as "/".
    const std::string& home() const { return home_; }
    // The server's certificate, to be trusted as a CA file.
    const std::string& caFile() const { return certificate_; }

    // Writes a file under the served folder, making its folders.
    void putFile(const std::string& relativePath, const std::string& content) const;
    // Every request answered so far, in order.
    std::vector<WebRequest> requests() const;
    // The body bytes sent so far for paths that end with `suffix`.
    long long bodyBytesSent(const std::string& suffix) const;

private:
    WebServerOptions options_;
    std::string host_ = "127.0.0.1";
    test::TempFolder folder_{"web-server"};
    std::string root_ = folder_.root();
    std::string home_;
    std::string requestLog_;
    std::string certificate_;
    int port_ = 0;
    int pid_ = -1;
};

}  // namespace updater::testing
