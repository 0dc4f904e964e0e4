/*
 * Converts between command text and FtpCommand, and encodes a remote path for use in a URL.
 * parseFtpCommand starts from text and checkedFtpCommand from a command already built; both refuse
 * control bytes, turn the remote path's backslashes into slashes and hold a GET to checkParts.
 * Refusals leave through badCommand, which throws RunError.
 */
#include "ftp_command.h"

#include <algorithm>

#include "name_rules.h"
#include "run_error.h"

namespace updater {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string trimmedBlanks(std::string_view text)
{
    return std::string(trimmed(text, kBlanks));
}

// Touches ASCII letters only and ignores the locale, so "get" is read as GET everywhere.
char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

[[noreturn]] void badCommand(const std::string& text, const std::string& why)
{
    // The whole text is shown: command texts never carry account data.
    throw RunError(ErrorNumber::TransferFailed, "nieprawidłowe polecenie \"" + text + "\" (" + why + ")");
}

std::string withForwardSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// What every GET needs, however it was given.
void checkParts(const FtpCommand& command, const std::string& text)
{
    if (command.verb != FtpCommand::Verb::Get)
        return;
    // A path ending in a slash names a folder, which GET cannot fetch. The test knows only '/', so
    // backslashes must be converted before checkParts runs.
    if (command.remotePath.empty() || command.remotePath.back() == '/')
        badCommand(text, "brak nazwy pliku na serwerze");
    if (command.localPath.empty())
        badCommand(text, "brak ścieżki lokalnej");
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

FtpCommand parseFtpCommand(const std::string& text)
{
    if (holdsControlByte(text))
        badCommand(text, "znak sterujący");
    const std::string command = trimmedBlanks(text);
    // A lone "DIR" has no blank; min turns npos into the text's length, so the substr for the rest
    // yields "" instead of throwing.
    const std::size_t verbEnd = std::min(command.find_first_of(" \t"), command.size());
    std::string verb = command.substr(0, verbEnd);
    std::transform(verb.begin(), verb.end(), verb.begin(), asciiUpper);
    const std::string rest = trimmedBlanks(command.substr(verbEnd));

    FtpCommand result;
    if (verb == "DIR") {
        result.verb = FtpCommand::Verb::Dir;
        result.remotePath = withForwardSlashes(rest);
        return result;
    }
    if (verb != "GET")
        badCommand(text, "oczekiwano DIR albo GET");

    result.verb = FtpCommand::Verb::Get;
    const std::size_t quote = rest.find('"');
    if (quote != std::string::npos) {
        // The size test catches a lone quote, which would otherwise pass as its own closing one:
        // in a "  the quote is at 2 and the size 3 is below 4.
        if (rest.size() < quote + 2 || rest.back() != '"')
            badCommand(text, "brak zamykającego cudzysłowu");
        result.remotePath = trimmedBlanks(rest.substr(0, quote));
        result.localPath = rest.substr(quote + 1, rest.size() - quote - 2);
        if (result.localPath.find('"') != std::string::npos)
            badCommand(text, "cudzysłów w ścieżce lokalnej");
    } else {
        // Without quotes the last blank divides the paths, so "my file.txt out.txt" gives "my
        // file.txt" and "out.txt"; a local path with blanks needs quotes.
        const std::size_t split = rest.find_last_of(" \t");
        if (split == std::string::npos)
            badCommand(text, "brak ścieżki lokalnej");
        result.remotePath = trimmedBlanks(rest.substr(0, split));
        result.localPath = rest.substr(split + 1);
    }
    result.remotePath = withForwardSlashes(result.remotePath);
    checkParts(result, text);
    return result;
}

std::string formatFtpCommand(const FtpCommand& command)
{
    if (command.verb == FtpCommand::Verb::Dir)
        return command.remotePath.empty() ? "DIR" : "DIR " + command.remotePath;
    // The local path is always quoted, so that parseFtpCommand reads one with blanks back whole.
    return "GET " + command.remotePath + " \"" + command.localPath + "\"";
}

FtpCommand checkedFtpCommand(FtpCommand command)
{
    // Formatted before the slashes are changed, so an error shows the path as it was given.
    const std::string text = formatFtpCommand(command);
    if (holdsControlByte(text))
        badCommand(text, "znak sterujący");
    command.remotePath = withForwardSlashes(command.remotePath);
    checkParts(command, text);
    return command;
}

std::string encodeRemotePath(const std::string& remotePath, FtpCommand::Verb verb)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded = "/";
    for (char c : remotePath) {
        // Unsigned, because a negative char would index outside hex below. A blank, 0x20, becomes
        // "%20".
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || isUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    // curl lists a folder only when the URL ends in a slash: "qv_1" becomes "/qv_1/", while an
    // empty path stays "/".
    if (verb == FtpCommand::Verb::Dir && encoded.back() != '/')
        encoded += '/';
    return encoded;
}

}  // namespace updater
