#include "json_line.h"

#include <cstdio>

namespace updater {

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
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

}  // namespace updater
