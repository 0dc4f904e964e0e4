#pragma once

#include <string>
#include <vector>

#include "temp_folder.h"

namespace updater::testing {

// How the test FTP server runs.
struct FtpServerOptions {
    std::string user = "Skarvel";
    std::string password = "Hasło-testowe-4e7";
    // Explicit FTPS with a fresh self-signed certificate (see caFile()).
    bool tls = false;
    // Sends file data at no more than this many bytes per second (plain FTP).
    long throttleBytesPerSecond = 0;
    // Accepts connections and never replies.
    bool silent = false;
    // Knows no SIZE command: clients learn no file size before the data.
    bool noSize = false;
    // Never answers QUIT.
    bool ignoreQuit = false;
    // Never sends the closing reply (226) after a file.
    bool withholdRetrEnd = false;
    // The first `cutTimes` fetches of each file have their data connection
    // closed this many bytes after where they began (-1: never); the reply
    // after it is `cutReply`: 226 as if the file were whole, or 426.
    long long cutAt = -1;
    int cutReply = 226;
    int cutTimes = 1;
};

// One file the server sent, whole or not.
struct FtpFileSent {
    std::string path;         // as the client named it ("/qv_1/duzy.bin.zip")
    long long restAt = 0;     // the offset it began at (REST), 0 for none
    long long bytes = 0;      // what it sent of the file
    bool complete = false;    // the whole rest went out
};

// A real FTP server (tests/support/ftp_server/ftp_server.py, run by
// /usr/bin/python3 with pyftpdlib) on 127.0.0.1 and a free port, serving a
// fresh home folder to one account. It logs every successful login. The
// server is killed, and its folders removed, when the fixture is destroyed.
// A Windows test under wine runs the same server as a Unix program; every
// path the fixture takes or gives is the test's own.
class FtpServerFixture {
public:
    // Starts the server and returns once it listens. Throws
    // std::runtime_error when it cannot be started.
    explicit FtpServerFixture(FtpServerOptions options = {});
    ~FtpServerFixture();

    FtpServerFixture(const FtpServerFixture&) = delete;
    FtpServerFixture& operator=(const FtpServerFixture&) = delete;

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    const std::string& user() const { return options_.user; }
    const std::string& password() const { return options_.password; }
    // The folder the account sees as its root.
    const std::string& home() const { return home_; }
    // The server's certificate, to be trusted as a CA file (TLS only).
    const std::string& caFile() const { return certificate_; }

    // Writes a file under the home folder, making its folders.
    void putFile(const std::string& relativePath, const std::string& content) const;
    // How many logins have succeeded so far.
    int loginCount() const;
    // How many of them came over an encrypted control connection.
    int secureLoginCount() const;
    // Every file sent so far (RETR), in order.
    std::vector<FtpFileSent> filesSent() const;
    // The bytes sent so far of files whose path ends with `suffix`.
    long long bytesSent(const std::string& suffix) const;
    // Every command received so far, in order: "RETR qv_1/a.zip", "EPSV "
    // (a PASS without its argument).
    std::vector<std::string> commandsReceived() const;

    // Where the server script lies.
    static std::string scriptPath();

private:
    FtpServerOptions options_;
    std::string host_ = "127.0.0.1";
    test::TempFolder folder_{"ftp-server"};  // goes after the server has stopped
    std::string root_ = folder_.root();
    std::string home_;
    std::string loginLog_;
    std::string transferLog_;
    std::string commandLog_;
    std::string certificate_;
    int port_ = 0;
    int pid_ = -1;
};

// A port on 127.0.0.1 where nothing listens: bound once, then closed.
int closedLoopbackPort();

}  // namespace updater::testing
