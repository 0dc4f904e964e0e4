#pragma once

#include <filesystem>
#include <string>

namespace updater {

// Every path mkrelease holds in a std::string is UTF-8, on every system: the
// standard library reads a plain string in the ANSI code page on Windows,
// which has no form for most Polish letters, so paths cross into and out of
// std::filesystem through these.

// The path named by the UTF-8 text `utf8` (bytes kept as they are on POSIX).
std::filesystem::path pathFromUtf8(const std::string& utf8);

// The path as UTF-8 text, for the system's own calls and libzip; its
// separators as the path holds them.
std::string pathToUtf8(const std::filesystem::path& path);

// The path as messages show it: UTF-8 with the system's separator ("\" on
// Windows, as its users read paths); on POSIX exactly as the path holds it.
std::string pathInMessages(const std::filesystem::path& path);

}  // namespace updater
