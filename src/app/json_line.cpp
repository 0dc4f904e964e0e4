/*
 * Builds single-line JSON objects by joining fixed keys with values. Each value passes through
 * jsonString, so quotes or line breaks in it can neither end the string early nor split the line.
 */
#include "json_line.h"

#include <cstdio>

#include "utf8.h"

namespace updater {

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        // Remembers where the character begins, so its own bytes can be copied below. The loop
        // relies on decode moving at forward, also when it fails; otherwise it would never end.
        const std::size_t start = at;
        char32_t codePoint = 0;
        if (!utf8::decode(text, at, codePoint)) {
            // A byte that is no UTF-8 (a path or a server reply in another
            // encoding) would make the whole line unreadable to a JSON parser.
            out += "\xEF\xBF\xBD";
            continue;
        }
        switch (codePoint) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\b': out += "\\b"; break;
        case U'\f': out += "\\f"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\t': out += "\\t"; break;
        default:
            if (codePoint < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(codePoint));
                out += escaped;
            } else {
                // Copies the original bytes, so "ż" stays two bytes long.
                out.append(text.substr(start, at - start));
            }
        }
    }
    out += '"';
    return out;
}

std::string boxJsonLine(std::string_view kind, std::string_view title, std::string_view text)
{
    return "{\"kind\":" + jsonString(kind) + ",\"title\":" + jsonString(title) + ",\"text\":" + jsonString(text) + "}";
}

// An empty version is written as "", so all four keys are present in each line.
std::string pendingFileJsonLine(std::string_view name, std::string_view localVersion, std::string_view newVersion,
                                bool missing)
{
    return "{\"name\":" + jsonString(name) + ",\"local_version\":" + jsonString(localVersion) +
           ",\"new_version\":" + jsonString(newVersion) + ",\"reason\":" + jsonString(missing ? "missing" : "changed") +
           "}";
}

}  // namespace updater
