#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// A proxy as the system names it: its text, as written there ("http://
// proxy:3128", "proxy:8080"), and where it was found.
struct SystemProxy {
    std::string text;    // may hold credentials: never show it
    std::string origin;  // the variable's name, or the system setting's
};

// The proxy the system names for connections of `scheme` ("https" or "ftp")
// to `host`, or nothing: none named, or `host` excluded. Linux: the
// variables https_proxy or ftp_proxy, then all_proxy (each also in capitals,
// the small letters first), with no_proxy (or NO_PROXY) excluding hosts.
// Windows: the same variables when set, else the user's proxy settings
// (WinHTTP's Internet Explorer settings for the current user; automatic
// configuration scripts are not run). `environment` holds the process's
// variables.
std::optional<SystemProxy> systemProxy(std::string_view scheme, std::string_view host,
                                       const std::map<std::string, std::string>& environment);

// The proxy the variables of `environment` name (see systemProxy).
std::optional<SystemProxy> environmentProxy(std::string_view scheme, std::string_view host,
                                            const std::map<std::string, std::string>& environment);

// Whether a no_proxy list ("localhost,.firma.pl, 10.0.0.5", "*" for every
// host) excludes `host`: an entry equal to it, or a domain it lies in
// ("firma.pl" and ".firma.pl" both take "ftp.firma.pl"), without regard to
// case.
bool excludedByNoProxy(std::string_view list, std::string_view host);

}  // namespace updater
