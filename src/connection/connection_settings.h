#pragma once

#include <string>

#include "proxy_setting.h"

namespace updater {

// How the FTP connection is protected (explicit FTPS, AUTH TLS).
enum class TlsMode {
    Off,      // plain FTP only
    Try,      // TLS when the server offers it, plain FTP otherwise
    Require,  // TLS for the control and data connections, or no connection
};

// Which protocol the release is served over.
enum class Scheme {
    Ftp,    // FTP or explicit FTPS (see TlsMode), the account's login folder
    Https,  // HTTP over TLS, any web server; the certificate always verified
};

// The server and account the transfer control talks to. Read from the
// settings when the program starts; the OK action hands it to the control.
struct ConnectionSettings {
    Scheme scheme = Scheme::Ftp;
    std::string host;             // no default: the settings require it
    int port = 21;                // 21 for FTP, 443 for HTTPS unless set
    std::string path = "/";       // the folder that holds qv_1/, "/" at both ends
    std::string user = "Skarvel"; // HTTPS: empty unless set (no authentication)
    std::string password;         // never printed, logged or shown
    TlsMode tls = TlsMode::Try;   // FTP only: HTTPS is always encrypted
    std::string caFile;           // empty: the system's trusted certificates
    int timeoutSeconds = 60;      // time without progress before a command fails
    ProxySetting proxy;           // none unless set, or named by the system
};

}  // namespace updater
