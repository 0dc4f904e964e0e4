#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace updater {

// What the updater was asked to do on its command line.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool unattended = false;
    bool check = false;  // only tell what would be updated (implies unattended)
    int retries = 3;     // Retry answers per access prompt in unattended mode
    // This start is the one the updater made of itself with administrator
    // rights (on Windows, for a program folder it could not write): it is
    // never restarted again. Not for the user: --help does not list it.
    bool restartedAsAdministrator = false;
};

// The argument that marks a start the updater made of itself with
// administrator rights.
inline constexpr const char* kRestartedAsAdministrator = "--restarted-as-administrator";

// A command line that cannot be followed; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Throws UsageError, whose
// message is Polish.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The language of the texts for the user on the terminal: English when the
// locale the environment chooses for messages (LC_ALL, else LC_MESSAGES,
// else LANG) starts with "en", Polish otherwise, as the program speaks.
enum class HelpLanguage { Polish, English };
HelpLanguage helpLanguage(const char* lcAll, const char* lcMessages, const char* lang);

// The text --help prints.
std::string usageText(HelpLanguage language = HelpLanguage::Polish);

// The line after a usage error that points to --help.
std::string seeHelpText(HelpLanguage language);

}  // namespace updater
