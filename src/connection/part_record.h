#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// What is known of a kept part of a download: which file of which server it
// is the start of, and how much of it is safely on disk. Written beside the
// part when its first data arrives and again after each flush; read on the
// next attempt, when it is outside input (it may be damaged, cut off or made
// by hand).
//
// On disk, exactly these lines, each ending in LF:
//   updater-part 1
//   remote https://host:443/qv_1/klient.exe.zip   the file's URL
//   size 90000                         the whole file's size
//   modified 1767225600                FTP: the server's MDTM, Unix seconds; "-"
//   etag "5d8-61ab"                    HTTPS: a strong ETag; "-"
//   last-modified Thu, 01 Jan 2026 00:00:00 GMT    HTTPS; "-"
//   sha256 <64 lower-case hex digits>  a signed release's digest; "-"
//   length 4194304                     the bytes of the part known to be on disk
//   started 1767225600                 when the part was begun, Unix seconds
struct PartRecord {
    std::string remote;
    std::int64_t size = 0;
    std::optional<std::int64_t> modified;
    std::string etag;          // "" for none
    std::string lastModified;  // "" for none
    std::string sha256;        // "" for none
    std::int64_t length = 0;
    std::int64_t started = 0;

    bool operator==(const PartRecord&) const = default;
};

// The record as its file holds it.
std::string formatPartRecord(const PartRecord& record);

// Reads a record, strictly: the lines above in that order and nothing else;
// numbers in decimal without leading zeros; a size up to 1 TiB, a length up
// to the size; an ETag in double quotes; a text without control characters.
// Nothing for anything else: a record in doubt is never spliced onto.
std::optional<PartRecord> parsePartRecord(std::string_view text);

}  // namespace updater
