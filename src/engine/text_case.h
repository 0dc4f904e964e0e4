#pragma once

#include <string>
#include <string_view>

namespace updater {

// Case mapping of UTF-8 text, one character at a time, so the number of
// characters never changes (no "ß" to "SS"). ASCII, Latin-1 and Latin
// Extended-A letters map both ways, which covers every Polish letter; other
// characters, and bytes that are not valid UTF-8, stay as they are.
std::string toUpper(std::string_view utf8);
std::string toLower(std::string_view utf8);

// Whether two names are equal without regard to case (both upper-cased).
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace updater
