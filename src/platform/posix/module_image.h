#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace updater {

// Loads a shared object whose bytes the program holds in memory (one built
// into the program itself), so that it ships as one file and yet pays for
// the module's libraries only when it loads it. The bytes go to an anonymous
// file in memory; where the system refuses to run code from one, to an
// unnamed file in `spareFolder`, which must be on a file system that allows
// running programs (the program's own folder). Returns dlopen()'s handle;
// the module, and the descriptor of its file, stay until the program ends
// (the descriptor's number names the module to the loader). Throws
// std::runtime_error with the first cause when neither way loads it.
void* loadModuleImage(std::span<const std::byte> image, const std::string& spareFolder);

// The two ways, for tests: each returns dlopen()'s handle or throws.
void* loadModuleImageInMemory(std::span<const std::byte> image);
void* loadModuleImageInFolder(std::span<const std::byte> image, const std::string& folder);

}  // namespace updater
