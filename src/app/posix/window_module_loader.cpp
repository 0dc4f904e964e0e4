#include <dlfcn.h>

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include "module_image.h"
#include "run_modes.h"
#include "window_module.h"

// The window module's bytes, built into this file by the build.
extern "C" const std::byte updaterWindowModuleStart[] __attribute__((visibility("hidden")));
extern "C" const std::byte updaterWindowModuleEnd[] __attribute__((visibility("hidden")));

namespace updater {

// The window, Qt and the forty-odd libraries behind it are loaded only here:
// a run without a window never pays for them.
int runWithWindow(int& argc, char** argv, const CommandLine& line, const std::string& programFolder)
{
    const std::span<const std::byte> image(updaterWindowModuleStart, updaterWindowModuleEnd);
    void* module = nullptr;
    try {
        module = loadModuleImage(image, programFolder);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("cannot show the window: ") + error.what());
    }
    auto* run = reinterpret_cast<WindowModuleEntry*>(::dlsym(module, kWindowModuleEntry));
    if (!run)
        throw std::runtime_error(std::string("cannot show the window: the module has no ") + kWindowModuleEntry);
    return run(argc, argv, line, programFolder);
}

}  // namespace updater
