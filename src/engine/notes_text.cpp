/*
 * Turns raw release notes bytes into UTF-8 text in two steps: the encoding is settled first, then
 * line ends and NUL bytes are rewritten. A file that decodes as UTF-8 from start to end is taken
 * as it is; a single bad sequence sends the whole file through the Windows-1250 decoder instead.
 */
#include "notes_text.h"

#include "cp1250.h"
#include "utf8.h"

namespace updater {
namespace {

bool isValidUtf8(std::string_view bytes)
{
    std::size_t offset = 0;
    char32_t codePoint = 0;
    while (offset < bytes.size())
        if (!utf8::decode(bytes, offset, codePoint))
            return false;
    return true;
}

// Scanning byte by byte is sound in UTF-8, because CR, LF and NUL never occur inside a multi-byte
// sequence.
std::string withPlainLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            // Skipping the LF of a CR LF pair keeps it one line end: "a\r\n\r\nb" gives "a\n\nb",
            // while a lone CR still becomes a line end.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\0') {
            out += "\xEF\xBF\xBD";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string releaseNotesText(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (isValidUtf8(bytes)) {
        if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            bytes.remove_prefix(kByteOrderMark.size());
        return withPlainLineEnds(bytes);
    }
    return withPlainLineEnds(decodeCp1250(bytes));
}

}  // namespace updater
