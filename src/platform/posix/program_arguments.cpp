/*
 * Copies the words after argv[0] byte for byte; argc 0 yields none.
 */
#include "program_arguments.h"

namespace updater {

std::vector<std::string> programArguments(int argc, char** argv)
{
    if (argc < 1)
        return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace updater
