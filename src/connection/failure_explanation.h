#pragma once

#include <string>

#include "connection_settings.h"
#include "transfer_failure.h"

namespace updater {

// What a failed command was about, for its explanation.
struct FailureContext {
    std::string host;
    int port = 21;
    TlsMode tls = TlsMode::Try;
    int timeoutSeconds = 60;
    std::string remotePath;  // the folder listed or the file fetched ("qv_1/info.dat")
    Scheme scheme = Scheme::Ftp;
    std::string proxy;       // the proxy as shownProxy gives it; "" when none is used
};

// The cause of a failed command as the user reads it: one or two Polish
// sentences saying what went wrong and, where the user can act, what to
// check, followed by the server's reply or the library's or the system's own
// text. Never holds the password (the facts must not either).
std::string explainFailure(const FailureFacts& facts, const FailureContext& context);

}  // namespace updater
