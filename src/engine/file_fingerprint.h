#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// A SHA-256 digest, as raw bytes.
using Sha256Digest = std::array<std::uint8_t, 32>;

// What a signed release says of a file, and what a downloaded file is: its
// size in bytes and its SHA-256.
struct FileFingerprint {
    std::uint64_t size = 0;
    Sha256Digest sha256{};

    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

// The digest as 64 lower-case hexadecimal digits.
std::string toHex(const Sha256Digest& digest);

// The digest of exactly 64 lower-case hexadecimal digits; nothing for any
// other text (upper case included, so that a digest has one text).
std::optional<Sha256Digest> sha256FromHex(std::string_view text);

// Measures files for the checks of a signed release. The engine holds no
// cryptography of its own; the platform implements this with OpenSSL.
class FileFingerprinter {
public:
    virtual ~FileFingerprinter() = default;

    // The size and SHA-256 of the file at `path` (as it stands on disk), read
    // in pieces, so memory does not grow with the file. Throws RunError when
    // the file cannot be opened or read (or the digest cannot be computed).
    virtual FileFingerprint fingerprint(const std::string& path) const = 0;
};

}  // namespace updater
