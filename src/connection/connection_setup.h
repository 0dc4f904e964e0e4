#pragma once

#include <string>

#include "connection_settings.h"

namespace updater {

// The settings of the transfer control that the OK action gives it before the
// first command. Every later command runs against that server and account.
class ConnectionSetup {
public:
    virtual ~ConnectionSetup() = default;

    // The time without progress after which a command fails (state 11).
    // 0 or less keeps the time-out in force: it never means "no time-out".
    virtual void setRequestTimeout(int seconds) = 0;
    virtual void setRemoteHost(const std::string& host) = 0;
    virtual void setUserName(const std::string& user) = 0;
    // The password is kept only to log in; it is never shown or logged.
    virtual void setPassword(const std::string& password) = 0;
    virtual void setRemotePort(int port) = 0;
    // FTP (the default) or HTTPS.
    virtual void setScheme(Scheme scheme) = 0;
    // The server's folder that holds the release folder ("/" by default; it
    // begins and ends with "/"). Remote paths are taken below it.
    virtual void setRemoteFolder(const std::string& path) = 0;
    virtual void setTlsMode(TlsMode mode) = 0;
    // The proxy every connection goes through (none: straight to the
    // server). Its password is never shown or logged.
    virtual void setProxy(const ProxySetting& proxy) = 0;
    // A file of trusted certificates in PEM form; empty for the system's.
    virtual void setCaFile(const std::string& path) = 0;
};

}  // namespace updater
