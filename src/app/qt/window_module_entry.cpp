#include <type_traits>

#include "run_modes.h"
#include "window_module.h"

// The one symbol the window module exports; everything else in it is hidden.
extern "C" __attribute__((visibility("default"))) int updater_window_run(int& argc, char** argv,
                                                                        const updater::CommandLine& line,
                                                                        const std::string& programFolder)
{
    return updater::runWithWindow(argc, argv, line, programFolder);
}

// The entry's type is the one the updater calls it by.
static_assert(std::is_same_v<decltype(updater_window_run), updater::WindowModuleEntry>);
