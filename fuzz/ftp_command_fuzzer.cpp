// The transfer control's command texts and the URL built from them: the
// parts a command gives, the percent-encoding of its remote path (decoded
// back and compared) and the URL around it.

#include <string>

#include "ftp_command.h"
#include "fuzz_support.h"
#include "remote_url.h"
#include "run_error.h"

using namespace updater;

namespace {

bool holdsControl(const std::string& text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

int hexValue(char c, bool lowerToo)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (lowerToo && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The encoded path decoded back; fails on anything but "/", unreserved
// characters and "%" with two hex digits (upper-case ones as the encoder
// writes them, either case as a URL may carry them).
std::string decoded(const std::string& encoded, bool lowerToo = false)
{
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '/' || isUnreserved(c)) {
            out += c;
            continue;
        }
        fuzz::check(c == '%', "a character left unencoded in " + encoded);
        fuzz::check(i + 2 < encoded.size(), "a cut escape in " + encoded);
        const int high = hexValue(encoded[i + 1], lowerToo);
        const int low = hexValue(encoded[i + 2], lowerToo);
        fuzz::check(high >= 0 && low >= 0, "a bad escape in " + encoded);
        const int value = high * 16 + low;
        fuzz::check(value == '/' || !isUnreserved(static_cast<char>(value)), "a needless escape in " + encoded);
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

void checkUrl(const std::string& host, int port, const std::string& path)
{
    std::string url;
    try {
        url = remoteUrl(host, port, path);
    } catch (const RunError& error) {
        fuzz::check(error.number() == ErrorNumber::ServerUnreachable || error.number() == ErrorNumber::TransferFailed,
                    "the URL raised another error");
        return;
    }
    fuzz::check(url.rfind("ftp://", 0) == 0, "not an ftp URL: " + url);
    for (char c : url)
        fuzz::check(c > 0x20 && c < 0x7F, "a URL with a blank, a control or a byte beyond ASCII: " + url);
    fuzz::check(port >= 1 && port <= 65535, "a URL with port " + std::to_string(port));
    // The host holds no "/", so the path begins at the first one after the
    // scheme; curl may write the escapes in lower case.
    const std::size_t pathStart = url.find('/', 6);
    fuzz::check(pathStart != std::string::npos, "a URL without a path: " + url);
    fuzz::check(decoded(url.substr(pathStart), true) == decoded(path),
                "the URL " + url + " does not carry the path " + path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputSplitter input(data, size);
    // A port of 0 to 65535 from two bytes; a third turns it negative or
    // beyond the range.
    const int form = input.byte();
    const int high = input.byte();
    int port = high * 256 + input.byte();
    if (form & 1)
        port = -port;
    if (form & 2)
        port += 65536;
    const std::string host(input.upTo('\n'));
    const std::string text(input.rest());

    FtpCommand command;
    try {
        command = parseFtpCommand(text);
    } catch (const RunError& error) {
        fuzz::check(error.number() == ErrorNumber::TransferFailed, "a command raised another error");
        checkUrl(host, port, "/");
        return 0;
    }
    fuzz::check(!holdsControl(command.remotePath) && !holdsControl(command.localPath), "a part holds a control");
    fuzz::check(command.remotePath.find('\\') == std::string::npos, "a backslash left in the remote path");
    if (command.verb == FtpCommand::Verb::Get) {
        fuzz::check(!command.remotePath.empty() && command.remotePath.back() != '/', "a GET without a file name");
        fuzz::check(!command.localPath.empty(), "a GET without a local path");
        fuzz::check(command.localPath.find('"') == std::string::npos, "a quotation mark in the local path");
    } else {
        fuzz::check(command.localPath.empty(), "a DIR with a local path");
    }

    const std::string encoded = encodeRemotePath(command.remotePath, command.verb);
    std::string expected = "/" + command.remotePath;
    if (command.verb == FtpCommand::Verb::Dir && expected.back() != '/')
        expected += '/';
    fuzz::check(decoded(encoded) == expected, "the encoded path " + encoded + " does not decode to " + expected);
    checkUrl(host, port, encoded);
    return 0;
}
