/*
 * Converts between UTF-8 strings and filesystem paths through char8_t text, which the standard
 * library takes as UTF-8 whatever the system's code page.
 */
#include "utf8_paths.h"

namespace updater {

namespace fs = std::filesystem;

fs::path pathFromUtf8(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathToUtf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string pathInMessages(const fs::path& path)
{
    return pathToUtf8(fs::path(path).make_preferred());
}

}  // namespace updater
