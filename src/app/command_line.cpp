#include "command_line.h"

#include <charconv>

namespace updater {
namespace {

int parseRetries(const std::string& text)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 1000)
        throw UsageError("--retries takes a whole number from 0 to 1000, not \"" + text + "\"");
    return value;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool retriesGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "--unattended") {
            line.unattended = true;
        } else if (argument == "--retries") {
            if (i + 1 == arguments.size())
                throw UsageError("--retries needs a number");
            line.retries = parseRetries(arguments[++i]);
            retriesGiven = true;
        } else if (argument.rfind("--retries=", 0) == 0) {
            line.retries = parseRetries(argument.substr(10));
            retriesGiven = true;
        } else {
            throw UsageError("unknown argument \"" + argument + "\"");
        }
    }
    if (retriesGiven && !line.unattended && !line.help)
        throw UsageError("--retries goes with --unattended");
    return line;
}

std::string usageText()
{
    return "Usage: updater [--unattended [--retries N]] | --help | --version\n"
           "\n"
           "Updates the program in the folder this updater lies in from the update\n"
           "server named in updater.ini beside it (see the README).\n"
           "\n"
           "  --unattended   no window: press OK at once, print each message box as one\n"
           "                 JSON line on standard output ({\"kind\",\"title\",\"text\"}) and\n"
           "                 the progress and status lines on standard error\n"
           "  --retries N    unattended: answer Retry N times (default 3, one second\n"
           "                 apart) when a file cannot be replaced, then Cancel\n"
           "  --help         this text\n"
           "  --version      the updater's version\n"
           "\n"
           "Exit status: 0 the update completed, 1 any other end, 2 a bad command line\n"
           "or bad settings.\n"
           "\n"
           "Settings (updater.ini, [connection]): host, port, user, password, tls\n"
           "(off|try|require), cafile, timeout; each overridden by UPDATER_HOST,\n"
           "UPDATER_PORT, UPDATER_USER, UPDATER_PASSWORD, UPDATER_TLS, UPDATER_CAFILE,\n"
           "UPDATER_TIMEOUT. [run] notes_viewer (default xdg-open).\n"
           "[security] public_keys (UPDATER_PUBLIC_KEYS): base64 Ed25519 keys, by commas.\n";
}

}  // namespace updater
