#pragma once

#include <curl/curl.h>

#include <string>

namespace updater {

// What curl and the server said about a failed transfer.
struct FailureFacts {
    CURLcode result = CURLE_OK;
    int replyCode = 0;        // the server's last complete reply (0: none)
    std::string replyText;    // its text, without the code
    std::string curlText;     // curl's error buffer, or "" when empty
    std::string localError;   // why writing the data failed, or ""
    bool connected = false;   // a TCP connection to the server was made
    int proxyCode = 0;        // an HTTP proxy's reply to CONNECT (0: none)
};

// The code and text a failed command reports (ResponseCode, ResponseInfo).
struct FailureReport {
    int code = 0;
    std::string info;
};

// Chooses the clearest report: the local reason for a write that failed or
// was refused, the server's reply where one stands behind the failure (a
// missing file, a refused login), a plain statement for a server without TLS under
// tls=require, curl's own code and text otherwise.
FailureReport describeFailure(const FailureFacts& facts);

// Whether the failure means the server was never reached: its name did not
// resolve, it refused the connection, or connecting timed out. A server that
// took the connection and then kept silent was reached.
bool isUnreachable(CURLcode result, bool connected);

// Whether a download was broken by the network rather than refused: the
// connection dropped or was cut (curl's partial file, a failed receive or
// send, nothing or a broken stream where data was due), or data stopped
// flowing for the whole time-out once it had begun. Never for a refusal of
// the server's or the proxy's, nor for a failure of the local side.
bool brokenByNetwork(CURLcode result, bool dataFlowed, bool refusedByTheProxy, bool localFailure);

// Whether the proxy refused to carry the connection: an HTTP proxy's CONNECT
// answered other than 2xx (407: its login), or a SOCKS5 proxy's refusal.
// The server was never reached.
bool refusedByProxy(const FailureFacts& facts);

// The text with no occurrence of `secret` left: each stretch of the text that
// occurrences cover (overlapping or adjacent ones together) becomes one mask,
// "***", or three of another character where the secret holds "*". Nothing
// changes for an empty secret.
std::string withoutSecret(std::string text, const std::string& secret);

}  // namespace updater
