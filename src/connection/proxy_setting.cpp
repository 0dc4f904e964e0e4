/*
 * Turns a proxy text into a ProxySetting and back into the forms used for display and for curl.
 * parseProxy() peels the text from the outside in: scheme, closing slash, credentials, then host
 * and port, with each stage working on what the one before left over. A text that breaks a rule
 * ends in refuse(), which throws, so a caller gets a complete setting or none. The two output
 * functions build on the stored host, which keeps the brackets of an IPv6 address.
 */
#include "proxy_setting.h"

#include <algorithm>
#include <charconv>

namespace updater {

namespace {

[[noreturn]] void refuse(const std::string& why)
{
    throw ProxySyntaxError(why);
}

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

bool isIpv6Character(char c)
{
    return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The percent-decoded credential; the message never shows it.
std::string decoded(const std::string& text, const char* what)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Control characters are refused both as they stand and after decoding, so "%0A" cannot
        // bring in a line break that the raw check would have stopped.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            refuse(std::string("niedozwolony znak sterujący w ") + what);
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Both digits must lie inside the text: "a%40b" gives "a@b", while "%4" at the end leaves
        // no second digit and is refused.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            refuse(std::string("nieprawidłowe kodowanie %XX w ") + what);
        const char c = static_cast<char>(high * 16 + low);
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
        // and count as below 0x20.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            refuse(std::string("niedozwolony znak sterujący w ") + what);
        result += c;
        i += 2;
    }
    return result;
}

int readPort(const std::string& text)
{
    int port = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, and comparing its stop with the end
    // refuses trailing text such as "80a". A number too large for int comes back as an error, not
    // as a wrapped value.
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    if (text.empty() || error != std::errc() || stop != end || port < 1 || port > 65535)
        refuse("nieprawidłowy port serwera pośredniczącego \"" + text + "\" (dozwolone 1-65535)");
    return port;
}

}  // namespace

ProxySetting parseProxy(const std::string& text, bool assumeHttp)
{
    ProxySetting proxy;
    // The match is exact and comes before the scheme is looked for; the default setting has the
    // kind None.
    if (text == "none")
        return proxy;
    std::string rest = text;
    const std::size_t schemeEnd = rest.find("://");
    std::string scheme = "http";
    if (schemeEnd != std::string::npos) {
        scheme = rest.substr(0, schemeEnd);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
        rest = rest.substr(schemeEnd + 3);
    } else if (!assumeHttp) {
        refuse("oczekiwano none, http://host:port albo socks5h://host:port");
    }
    if (scheme == "http")
        proxy.kind = ProxySetting::Kind::Http;
    else if (scheme == "socks5h")
        proxy.kind = ProxySetting::Kind::Socks5h;
    else
        refuse("nieobsługiwany rodzaj serwera pośredniczącego \"" +
               std::string(scheme.size() > 20 ? scheme.substr(0, 20) + "..." : scheme) +
               "\" (dozwolone: http, socks5h)");
    // One closing slash is dropped, before the port is cut out; a second one would stay in the
    // port text and be refused there.
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();

    // The credentials end at the last "@": a password may hold one.
    const std::size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        const std::string credentials = rest.substr(0, at);
        rest = rest.substr(at + 1);
        // The first colon separates, so a password may hold more of them: "jan:a:b" gives the user
        // "jan" and the password "a:b". The split comes before decoding, so a user name can hold a
        // colon written as "%3A".
        const std::size_t colon = credentials.find(':');
        proxy.user = decoded(credentials.substr(0, colon), "nazwie użytkownika serwera pośredniczącego");
        if (colon != std::string::npos)
            proxy.password = decoded(credentials.substr(colon + 1), "haśle serwera pośredniczącego");
        if (proxy.user.empty())
            refuse("pusta nazwa użytkownika serwera pośredniczącego");
    }

    std::string host;
    std::string port;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            refuse("brak zamykającego \"]\" w adresie IPv6 serwera pośredniczącego");
        // For "[::1]:3128" the bracket closes at index 4: the host is "::1", index 5 must be the
        // colon, and the port starts at index 6.
        host = rest.substr(1, close - 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), isIpv6Character))
            refuse("nieprawidłowy adres IPv6 serwera pośredniczącego");
        host = "[" + host + "]";
        if (close + 1 >= rest.size() || rest[close + 1] != ':')
            refuse("brak portu serwera pośredniczącego (host:port)");
        port = rest.substr(close + 2);
    } else {
        // An IPv6 address without brackets fails below: "::1:3128" splits into "::1" and "3128",
        // and a colon is no name character.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos)
            refuse("brak portu serwera pośredniczącego (host:port)");
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.empty())
            refuse("brak nazwy serwera pośredniczącego");
        if (!std::all_of(host.begin(), host.end(), isNameCharacter))
            refuse("nieprawidłowa nazwa serwera pośredniczącego (dozwolone litery, cyfry, \".-_\")");
    }
    proxy.host = host;
    proxy.port = readPort(port);
    return proxy;
}

std::string shownProxy(const ProxySetting& proxy)
{
    if (!proxy.used())
        return "none";
    const std::string address = proxyAddress(proxy);
    if (proxy.user.empty())
        return address;
    const std::size_t hostStart = address.find("://") + 3;
    return address.substr(0, hostStart) + "***@" + address.substr(hostStart);
}

std::string proxyAddress(const ProxySetting& proxy)
{
    if (!proxy.used())
        return {};
    const char* scheme = proxy.kind == ProxySetting::Kind::Http ? "http://" : "socks5h://";
    // The host can be joined to the port as it is, since parseProxy() stored an IPv6 address with
    // its brackets.
    return scheme + proxy.host + ":" + std::to_string(proxy.port);
}

}  // namespace updater
