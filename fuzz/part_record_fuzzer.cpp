// The record kept beside a part of a download, read back on the next run:
// what is accepted stays within its bounds and has one spelling (written
// again, it gives the same bytes).

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "part_record.h"

using namespace updater;

namespace {

bool plain(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<PartRecord> record = parsePartRecord(text);
    if (!record)
        return 0;
    fuzz::check(record->size >= 0 && record->size <= (std::int64_t{1} << 40), "a size out of bounds");
    fuzz::check(record->length >= 0 && record->length <= record->size, "a length beyond the size");
    fuzz::check(record->started >= 0 && (!record->modified || *record->modified >= 0), "a negative time");
    fuzz::check(!record->remote.empty() && plain(record->remote) && plain(record->etag) && plain(record->lastModified),
                "a control character in a text");
    fuzz::check(record->etag.empty() || (record->etag.size() >= 2 && record->etag.front() == '"' &&
                                         record->etag.back() == '"'),
                "an ETag out of quotes");
    fuzz::check(record->sha256.empty() || record->sha256.size() == 64, "a digest of another length");
    fuzz::check(formatPartRecord(*record) == text, "the record has another spelling");
    return 0;
}
