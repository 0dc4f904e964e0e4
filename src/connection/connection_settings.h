#pragma once

#include <string>

namespace updater {

// How the FTP connection is protected (explicit FTPS, AUTH TLS).
enum class TlsMode {
    Off,      // plain FTP only
    Try,      // TLS when the server offers it, plain FTP otherwise
    Require,  // TLS for the control and data connections, or no connection
};

// The server and account the transfer control talks to. Read from the
// settings when the program starts; the OK action hands it to the control.
struct ConnectionSettings {
    std::string host;             // no default: the settings require it
    int port = 21;
    std::string user = "Skarvel";
    std::string password;         // never printed, logged or shown
    TlsMode tls = TlsMode::Try;
    std::string caFile;           // empty: the system's trusted certificates
    int timeoutSeconds = 60;      // time without progress before a command fails
};

}  // namespace updater
