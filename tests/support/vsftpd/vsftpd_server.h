#pragma once

#include <memory>
#include <string>

#include "local_account.h"
#include "temp_folder.h"

namespace updater::testing {

// How the vsftpd test server runs.
struct VsftpdOptions {
    std::string password = "Hasło-vsftpd-7c1";
    // TLS required for every login and every data connection (explicit FTPS),
    // with a fresh self-signed certificate (see caFile()).
    bool tls = false;
    // With TLS: a data connection must resume the control connection's TLS
    // session.
    bool requireSslReuse = true;
};

// Debian's vsftpd (/usr/sbin/vsftpd) on 127.0.0.1 and a free port, started
// by the test with a configuration file of its own (standalone, in the
// foreground, passive data connections), serving the home folder of a
// throw-away local account. Everything goes when the object goes: the server,
// the account and the folders.
class VsftpdServer {
public:
    // Why vsftpd cannot be run here ("" when it can): it needs root (for the
    // account and the logins), the program and its PAM service.
    static std::string unavailableReason();

    // Starts the server and returns once it listens. Throws
    // std::runtime_error when it does not start.
    explicit VsftpdServer(VsftpdOptions options = {});
    ~VsftpdServer();

    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const { return port_; }
    const std::string& user() const { return account_->name(); }
    const std::string& password() const { return options_.password; }
    // The account's home folder: the root of what it sees.
    const std::string& home() const { return home_; }
    // The server's certificate, to be trusted as a CA file (TLS only).
    const std::string& caFile() const { return certificate_; }

    // Writes a file under the home folder, making its folders.
    void putFile(const std::string& relativePath, const std::string& content) const;
    // How many logins have succeeded so far (from the server's log).
    int loginCount() const;
    // The server's log: every command and reply.
    std::string log() const;

private:
    void writeConfiguration(int port) const;
    bool startOn(int port);
    void stop();

    VsftpdOptions options_;
    test::TempFolder folder_{"vsftpd"};  // goes after the server and the account
    std::string root_ = folder_.root();
    std::string home_;
    std::string configuration_;
    std::string logFile_;
    std::string outputFile_;
    std::string certificate_;
    std::string key_;
    std::unique_ptr<LocalAccount> account_;
    int port_ = 0;
    int pid_ = -1;
};

}  // namespace updater::testing
