/*
 * Finds the proxy for a scheme and host. The environment comes first: once one of the listed
 * variables exists, environmentProxy alone decides. Otherwise the current user's Windows settings
 * are read, the host is tried against the bypass list, and the proxy list is searched for the
 * scheme. A bypassed host, or a list with no fitting entry, gives nothing.
 */
#include "system_proxy.h"

// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>

#include "wide_text.h"

namespace updater {

namespace {

// Frees what WinHttpGetIEProxyConfigForCurrentUser hands out.
struct IeProxyConfig {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    ~IeProxyConfig()
    {
        for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
            if (text != nullptr)
                GlobalFree(text);
    }
};

// Changes A to Z and no other byte, so multi-byte UTF-8 characters pass through whole and the
// locale plays no part.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Whether the bypass list ("<local>;*.firma.pl;10.*") takes the host.
bool bypassed(const std::string& list, const std::string& host)
{
    const std::string name = lowered(host);
    std::size_t start = 0;
    while (start <= list.size()) {
        // The last entry ends at the end of the list; `start` then becomes size() + 1, which stops
        // the loop.
        const std::size_t end = std::min(list.find_first_of("; ", start), list.size());
        const std::string entry = lowered(list.substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        if (entry == "<local>") {
            if (name.find('.') == std::string::npos && name.find(':') == std::string::npos)
                return true;
            continue;
        }
        // "*" stands for any text; the entry must take the whole name.
        const auto matches = [&](auto&& self, std::size_t e, std::size_t n) -> bool {
            if (e == entry.size())
                return n == name.size();
            if (entry[e] == '*')
                return self(self, e + 1, n) || (n < name.size() && self(self, e, n + 1));
            return n < name.size() && entry[e] == name[n] && self(self, e + 1, n + 1);
        };
        if (matches(matches, 0, 0))
            return true;
    }
    return false;
}

// The entry of a WinHTTP proxy list for the scheme: "https=p:443;ftp=q:21"
// or "p:8080" for every scheme.
std::string proxyFor(const std::string& list, const std::string& scheme)
{
    std::string common;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find_first_of("; ", start), list.size());
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            // The first entry without a scheme is kept as the fallback, while an entry for the
            // scheme wins wherever it stands: "p:8080;https=q:443" gives "q:443" for https and
            // "p:8080" for ftp. `scheme` must come in lower case, as only the entry's side is
            // lowered.
            if (!entry.empty() && common.empty())
                common = entry;
        } else if (lowered(entry.substr(0, equals)) == scheme) {
            return entry.substr(equals + 1);
        }
    }
    return common;
}

}  // namespace

std::optional<SystemProxy> systemProxy(std::string_view scheme, std::string_view host,
                                       const std::map<std::string, std::string>& environment)
{
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"})
        if (environment.count(name) != 0)
            return environmentProxy(scheme, host, environment);

    IeProxyConfig ie;
    if (!WinHttpGetIEProxyConfigForCurrentUser(&ie.config) || ie.config.lpszProxy == nullptr)
        return std::nullopt;
    const std::string bypass = ie.config.lpszProxyBypass != nullptr ? win32::fromWide(ie.config.lpszProxyBypass) : "";
    if (bypassed(bypass, std::string(host)))
        return std::nullopt;
    const std::string proxy = proxyFor(win32::fromWide(ie.config.lpszProxy), std::string(scheme));
    if (proxy.empty())
        return std::nullopt;
    return SystemProxy{proxy, "ustawienia serwera proxy systemu Windows"};
}

}  // namespace updater
