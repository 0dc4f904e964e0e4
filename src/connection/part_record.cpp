/*
 * Writes a part record as text, one "key value" line per field under a format line, and reads it
 * back. The reader is strict: the lines must be exactly the expected ones in the fixed order, and
 * one bad value rejects the whole record, so a caller gets either a fully checked record or
 * nothing. An absent optional field is written as "-", which the reader turns back into an unset
 * one.
 */
#include "part_record.h"

#include <charconv>
#include <vector>

namespace updater {

namespace {

// Compared as a whole when read, so a record with any other first line is refused.
constexpr std::string_view kFormatLine = "updater-part 1";
// 2^40 bytes (1 TiB). It bounds the size directly and the length through it, as the length may not
// exceed the size.
constexpr std::int64_t kLargestFile = std::int64_t{1} << 40;
constexpr std::size_t kLongestValue = 4096;

std::string orDash(const std::string& text)
{
    return text.empty() ? "-" : text;
}

std::optional<std::int64_t> readNumber(std::string_view text)
{
    // Each number has one accepted spelling: "0" passes, "007" does not.
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    // Digits only: from_chars would take a sign ("-0").
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow 64 bits, which from_chars reports as an error.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

bool isPlainText(std::string_view text)
{
    // Blanks inside the text are allowed, but not at its ends.
    if (text.empty() || text.size() > kLongestValue || text.front() == ' ' || text.back() == ' ')
        return false;
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
    // control characters where char is signed.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool isDigest(std::string_view text)
{
    // 64 hex digits are the 32 bytes of a SHA-256; capital letters are refused.
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace

std::string formatPartRecord(const PartRecord& record)
{
    // The order of these lines must match kKeys in parsePartRecord, which looks for each key at
    // its own place.
    std::string text(kFormatLine);
    text += "\nremote " + record.remote;
    text += "\nsize " + std::to_string(record.size);
    text += "\nmodified " + (record.modified ? std::to_string(*record.modified) : std::string("-"));
    text += "\netag " + orDash(record.etag);
    text += "\nlast-modified " + orDash(record.lastModified);
    text += "\nsha256 " + orDash(record.sha256);
    text += "\nlength " + std::to_string(record.length);
    text += "\nstarted " + std::to_string(record.started);
    return text + "\n";
}

std::optional<PartRecord> parsePartRecord(std::string_view text)
{
    // A key's position here is also its index in values below, so moving one means changing the
    // reads that follow.
    static constexpr std::string_view kKeys[] = {"remote", "size",   "modified", "etag",
                                                 "last-modified", "sha256", "length",   "started"};
    // The required final newline also means that every find in the loop below succeeds, so end is
    // never npos.
    if (text.size() > 16 * 1024 || text.empty() || text.back() != '\n')
        return std::nullopt;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() != 1 + std::size(kKeys) || lines[0] != kFormatLine)
        return std::nullopt;
    std::string_view values[std::size(kKeys)];
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        const std::string_view line = lines[i + 1];
        // The length test comes first: it refuses "etag " with nothing after the blank and keeps
        // the index of the blank inside the line.
        if (line.size() <= kKeys[i].size() + 1 || line.substr(0, kKeys[i].size()) != kKeys[i] ||
            line[kKeys[i].size()] != ' ')
            return std::nullopt;
        values[i] = line.substr(kKeys[i].size() + 1);
        if (!isPlainText(values[i]))
            return std::nullopt;
    }

    PartRecord record;
    record.remote = std::string(values[0]);
    const auto size = readNumber(values[1]);
    const auto length = readNumber(values[6]);
    const auto started = readNumber(values[7]);
    // A length equal to the size passes: all the bytes may be there already.
    if (!size || !length || !started || *size > kLargestFile || *length > *size)
        return std::nullopt;
    record.size = *size;
    record.length = *length;
    record.started = *started;
    if (values[2] != "-") {
        record.modified = readNumber(values[2]);
        if (!record.modified)
            return std::nullopt;
    }
    if (values[3] != "-") {
        // The tag must be one quoted string: "abc" in its quotes passes, W/"abc" does not. The
        // size test stops a single quote mark from serving as both ends.
        if (values[3].size() < 2 || values[3].front() != '"' || values[3].back() != '"' ||
            values[3].substr(1, values[3].size() - 2).find('"') != std::string_view::npos)
            return std::nullopt;
        record.etag = std::string(values[3]);
    }
    if (values[4] != "-")
        record.lastModified = std::string(values[4]);
    if (values[5] != "-") {
        if (!isDigest(values[5]))
            return std::nullopt;
        record.sha256 = std::string(values[5]);
    }
    return record;
}

}  // namespace updater
