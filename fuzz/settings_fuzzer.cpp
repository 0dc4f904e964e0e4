// The settings file: parsed and loaded from a file holding the input, with a
// password from the environment that no message may show.

#include <map>
#include <string>

#include "fuzz_support.h"
#include "settings.h"
#include "settings_file.h"

using namespace updater;

namespace {

// The two passwords differ, so a failed check tells which one a message gave away.
const std::string kPassword = "Fuzz-Secret-7Q";
const std::string kProxyPassword = "Proxy-Secret-9Z";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        // Parsing alone comes first, so the entries are checked even when loading would refuse
        // their values. A SettingsError is an ordinary outcome for arbitrary text; any other
        // exception leaves the function and ends the run.
        const auto entries = parseSettingsText(text, "updater.ini");
        for (const SettingsEntry& entry : entries) {
            fuzz::check(entry.line >= 1, "an entry without its line");
            fuzz::check(!entry.key.empty(), "an entry without a key");
        }
    } catch (const SettingsError&) {
    }

    // The path is made once per process, and the file is written anew for each input.
    static const std::string path = (fuzz::scratchFolder() / "updater.ini").string();
    fuzz::writeFile(path, text);
    // One password stands alone in its variable, the other inside the proxy's address, so a
    // message that quotes the whole address would show it.
    const std::map<std::string, std::string> environment = {
        {kEnvPassword, kPassword}, {"https_proxy", "http://fuzz:" + kProxyPassword + "@127.0.0.1:3128"}};
    try {
        const Settings settings = loadSettings(path, environment);
        fuzz::check(!settings.connection.host.empty(), "settings without a host");
        fuzz::check(settings.connection.port >= 1 && settings.connection.port <= 65535, "a port out of range");
        fuzz::check(settings.connection.timeoutSeconds >= 1 && settings.connection.timeoutSeconds <= 86400,
                    "a time-out out of range");
        // This holds even when the input sets a password of its own: the environment wins over the
        // file.
        fuzz::check(settings.connection.password == kPassword, "the environment's password was not taken");
    } catch (const SettingsError& error) {
        // Unless the file itself holds the same text elsewhere.
        fuzz::check(text.find(kPassword) != std::string::npos ||
                        std::string(error.what()).find(kPassword) == std::string::npos,
                    std::string("a message shows the password: ") + error.what());
        // The same allowance as above: an input that contains the proxy's password may have it
        // quoted back.
        fuzz::check(text.find(kProxyPassword) != std::string::npos ||
                        std::string(error.what()).find(kProxyPassword) == std::string::npos,
                    std::string("a message shows the proxy's password: ") + error.what());
    }
    return 0;
}
