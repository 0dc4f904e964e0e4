#pragma once

#include <string>
#include <vector>

namespace updater {

// The words of the program's command line after the program's name, as
// UTF-8, from main's `argc` and `argv`. POSIX: argv as it is (the bytes the
// caller gave, UTF-8 in a UTF-8 locale). Windows: argv is in the ANSI code
// page, which lacks most Polish letters, so the words come from the command
// line as the system holds it, in UTF-16 (GetCommandLineW, split into words
// by CommandLineToArgvW, the shell's rules for quotes and backslashes); argv
// is used only when that cannot be split. Throws only for lack of memory.
std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace updater
