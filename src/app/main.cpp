/*
 * Turns the command line into one of four outcomes: the help text, the version, an unattended run
 * or a run with the window. Both runs get the updater's own folder, and what they return becomes
 * the exit status. A bad command line ends with status 2, and an exception from either run ends as
 * one line on stderr and status 1.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "process_setup.h"
#include "program_arguments.h"
#include "program_folder.h"
#include "run_modes.h"
#include "updater_version.h"

int main(int argc, char** argv)
{
    using namespace updater;
    setUpProcess();
    const HelpLanguage language =
        helpLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    CommandLine line;
    try {
        line = parseCommandLine(programArguments(argc, argv));
    } catch (const UsageError& error) {
        // No mode is known after a failed parse, so the console is attached before the message is
        // written; otherwise it could go unseen on Windows.
        useStartingConsole();
        std::fprintf(stderr, "updater: %s\n%s\n", error.what(), seeHelpText(language).c_str());
        return kExitUsage;
    }
    // Everything but the window answers the terminal or the script.
    const bool withWindow = !line.help && !line.version && !line.unattended;
    if (!withWindow)
        useStartingConsole();
    if (line.help) {
        std::fputs(usageText(language).c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("%s\n", version::kText);
        return 0;
    }

    try {
        const std::string folder = programFolder();
        return line.unattended ? runUnattended(line, folder) : runWithWindow(argc, argv, line, folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "updater: %s\n", error.what());
        return kExitNotCompleted;
    }
}
