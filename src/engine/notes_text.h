#pragma once

#include <string>
#include <string_view>

namespace updater {

// The text of the release notes (wersje.txt) as UTF-8 for display: the file
// read as UTF-8 when it is valid UTF-8 (a leading byte order mark dropped),
// else as Windows-1250, the code page of a file written on the maker's
// Windows machine. Line ends become "\n"; a NUL byte becomes U+FFFD, so the
// text is never cut short.
std::string releaseNotesText(std::string_view bytes);

}  // namespace updater
