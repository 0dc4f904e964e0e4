#pragma once

#include <stdexcept>
#include <string>

namespace updater {

// The proxy every connection to the update server goes through.
struct ProxySetting {
    enum class Kind {
        None,     // straight to the server
        Http,     // an HTTP proxy: a CONNECT tunnel for every connection
        Socks5h,  // a SOCKS5 proxy that also looks the server's name up
    };

    Kind kind = Kind::None;
    std::string host;
    int port = 0;
    std::string user;      // empty: no proxy login
    std::string password;  // never printed, logged or shown
    std::string origin;    // who named it: a setting or a variable of the system

    bool used() const { return kind != Kind::None; }
    bool operator==(const ProxySetting&) const = default;
};

// A proxy text that cannot be used; the message says why in Polish and never
// holds the text's credentials.
class ProxySyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads "none" or "http://[user:password@]host:port" or the same with
// "socks5h://" (a closing "/" allowed; user and password percent-decoded;
// the host a name, an IPv4 address or an IPv6 address in brackets; the port
// 1-65535 and required). `assumeHttp` takes a text without a scheme as an
// HTTP proxy, as the system's variables are often written. Throws
// ProxySyntaxError.
ProxySetting parseProxy(const std::string& text, bool assumeHttp = false);

// The proxy as messages and the log show it: "http://host:port", with
// "***@" standing for any credentials; "none" when none is used.
std::string shownProxy(const ProxySetting& proxy);

// The proxy's address as curl takes it, without credentials:
// "http://host:port" or "socks5h://host:port".
std::string proxyAddress(const ProxySetting& proxy);

}  // namespace updater
