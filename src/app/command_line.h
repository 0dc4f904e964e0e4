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
    int retries = 3;  // Retry answers per access prompt in unattended mode
};

// A command line that cannot be followed; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Throws UsageError.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string usageText();

}  // namespace updater
