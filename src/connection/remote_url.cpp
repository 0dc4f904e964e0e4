/*
 * Builds the URL of a remote file from its separate pieces. remoteUrl() checks host and port
 * first, so that their errors are named in the program's own words, and then lets curl's URL
 * interface assemble the text, which settles the punctuation. underRemoteFolder() is a plain text
 * step for the path, to be done before the URL is built.
 */
#include "remote_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "run_error.h"

namespace updater {

namespace {

bool isHostNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

bool isIpv6Character(char c)
{
    return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

// The host as it stands in a URL, or "" when it is no valid host.
std::string urlHost(const std::string& host)
{
    std::string bare = host;
    // Brackets are taken off here and put back below, so "::1" and "[::1]" both give "[::1]". A
    // bare "[]" keeps its brackets and fails the name check.
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    if (bare.empty())
        return {};
    // A colon marks the host as IPv6, so a name with a port attached, such as "host:21", is
    // refused for its letters.
    if (bare.find(':') != std::string::npos)
        return std::all_of(bare.begin(), bare.end(), isIpv6Character) ? "[" + bare + "]" : std::string();
    return std::all_of(bare.begin(), bare.end(), isHostNameCharacter) ? bare : std::string();
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

}  // namespace

std::string underRemoteFolder(const std::string& folder, const std::string& remotePath)
{
    std::string below = folder;
    // "/pub/updates" and "pub/updates/" both become "pub/updates/"; a folder of slashes alone
    // becomes empty and adds nothing.
    while (!below.empty() && below.front() == '/')
        below.erase(below.begin());
    if (!below.empty() && below.back() != '/')
        below += '/';
    return below + remotePath;
}

std::string remoteUrl(Scheme scheme, const std::string& host, int port, const std::string& encodedPath)
{
    if (host.empty())
        throw RunError(ErrorNumber::ServerUnreachable, "nie ustawiono nazwy serwera");
    const std::string name = urlHost(host);
    if (name.empty())
        throw RunError(ErrorNumber::ServerUnreachable, "nieprawidłowa nazwa serwera \"" + host + "\"");
    if (port < 1 || port > 65535)
        throw RunError(ErrorNumber::ServerUnreachable, "nieprawidłowy port " + std::to_string(port));

    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        throw RunError(ErrorNumber::TransferFailed, "brak pamięci na adres serwera");
    const std::string portText = std::to_string(port);
    // Each later step runs only while the code is still OK, so the first failure is the one
    // reported.
    CURLUcode code = curl_url_set(url.get(), CURLUPART_SCHEME, scheme == Scheme::Https ? "https" : "ftp", 0);
    if (code == CURLUE_OK)
        code = curl_url_set(url.get(), CURLUPART_HOST, name.c_str(), 0);
    if (code == CURLUE_OK)
        code = curl_url_set(url.get(), CURLUPART_PORT, portText.c_str(), 0);
    // Without the URL-encoding flag curl leaves the path's percent signs alone; encoding here
    // would turn "%20" into "%2520".
    if (code == CURLUE_OK)
        code = curl_url_set(url.get(), CURLUPART_PATH, encodedPath.c_str(), 0);
    char* text = nullptr;
    if (code == CURLUE_OK)
        code = curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    // Owned before the check, so the text is freed on both ways out; it is still null when an
    // earlier step failed.
    std::unique_ptr<char, TextDeleter> owned(text);
    if (code != CURLUE_OK)
        throw RunError(ErrorNumber::ServerUnreachable,
                       "nieprawidłowy adres serwera \"" + host + "\": " + curl_url_strerror(code));
    return owned.get();
}

}  // namespace updater
