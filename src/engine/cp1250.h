#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace updater {

// Windows-1250 (Central European), the code page of the manifest.

// Decodes 8-bit text into UTF-8. The five unassigned bytes map to U+FFFD.
std::string decodeCp1250(std::string_view bytes);

// Encodes UTF-8 text; nothing when a character has no Windows-1250 code (or the
// text is not valid UTF-8).
std::optional<std::string> encodeCp1250(std::string_view utf8);

}  // namespace updater
