/*
 * Gives the program's arguments as UTF-8, split from the wide command line of the process. The
 * narrow argv serves only when that split fails. Both ways leave out the program name, which
 * stands first.
 */
#include "program_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "wide_text.h"

namespace updater {

std::vector<std::string> programArguments(int argc, char** argv)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> words(CommandLineToArgvW(GetCommandLineW(), &count),
                                                              &LocalFree);
    if (!words) {
        if (argc < 1)
            return {};
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(win32::fromWide(words.get()[i]));
    return arguments;
}

}  // namespace updater
