#pragma once

#include <string>
#include <string_view>

namespace updater {

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// characters escaped, every other character (Polish letters too) as it is.
// A byte that does not belong to valid UTF-8 becomes U+FFFD, so the result
// is always valid UTF-8.
std::string jsonString(std::string_view text);

// One message box as the unattended mode reports it:
// {"kind":"…","title":"…","text":"…"}, compact, keys in that order.
std::string boxJsonLine(std::string_view kind, std::string_view title, std::string_view text);

// One file a check found to update:
// {"name":"…","local_version":"…","new_version":"…","reason":"missing"|"changed"}.
std::string pendingFileJsonLine(std::string_view name, std::string_view localVersion, std::string_view newVersion,
                                bool missing);

}  // namespace updater
