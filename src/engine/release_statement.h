#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "file_fingerprint.h"
#include "release_layout.h"
#include "signature_verifier.h"
#include "utc_time.h"

namespace updater {

// The signed release statement qv_1/info.sig: what a software maker vouches
// for in one release. Its text, LF line ends, every line ending with LF:
//
//   quenvia-release-statement 1
//   sequence 20261201120000
//   expires 2027-01-31T12:00:00Z                       (optional)
//   file 1234 <64 lower-case hex digits> info.dat      (one line per file,
//   file 56789 <64 lower-case hex digits> klient.exe.zip   paths in byte order)
//   signature <base64 of the 64-byte Ed25519 signature>
//
// The signature covers every byte before the "signature" line. Each line has
// one reading: single blanks between fields, the path last (it may hold
// blanks inside, never at either end), decimal numbers without leading zeros,
// the digest and signature in one spelling only.

inline constexpr std::string_view kStatementFormatLine = "quenvia-release-statement 1";
// The statement lies beside the manifest (release_layout.h) and names it by
// its file name, kManifestFileName.

// Bounds that keep reading a statement cheap, whatever the server sends.
inline constexpr std::size_t kMaxStatementSize = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxStatementLine = 8192;  // bytes, without the LF
inline constexpr std::size_t kMaxStatedPath = 4096;
inline constexpr std::uint64_t kMaxStatedFileSize = std::uint64_t{1} << 40;
inline constexpr std::uint64_t kMaxReleaseSequence = 999'999'999'999'999'999;

// What a statement says.
struct ReleaseStatement {
    std::uint64_t sequence = 0;                      // never decreases from release to release
    std::optional<UtcSeconds> expires;               // refused from this moment on
    std::map<std::string, FileFingerprint> files;    // by path below qv_1/ ("data/x.dat.zip")
};

// A statement as read, before its signature is checked.
struct SignedStatement {
    ReleaseStatement statement;
    std::string signedPart;  // exactly the bytes the signature covers
    Signature signature{};
};

// Reads a statement's bytes. Pure: no I/O, no cryptography.
// Throws ReleaseRefusal (MalformedStatement) naming the line and what is wrong
// for anything but the form above: empty, larger than kMaxStatementSize, a
// line longer than kMaxStatementLine, no LF at the end (truncated), an unknown
// format line, a field missing, repeated or out of place, a number with a sign,
// leading zero or beyond its bound, a digest that is not 64 lower-case hex
// digits, a path isStatementPath refuses, paths repeated or out of byte
// order, no file at all, a signature that is not the strict base64 of 64
// bytes, or anything after the signature line.
SignedStatement parseReleaseStatement(std::string_view bytes);

// Whether `path` may stand in a statement. It may not when it is empty or
// longer than kMaxStatedPath, not UTF-8, holds a control character or "\",
// has a leading or trailing "/", an empty, "." or ".." component, or a
// component that begins or ends with a blank.
bool isStatementPath(std::string_view path);

// A decimal number in its one spelling (digits only, no sign, no leading zero
// but for "0"), no greater than `highest`; nothing otherwise. Never throws.
std::optional<std::uint64_t> canonicalDecimal(std::string_view text, std::uint64_t highest);

// The part of a statement that its signature covers, from the format line to
// the last file line. Throws std::invalid_argument for what
// parseReleaseStatement would refuse (a bad path, a size or sequence beyond
// its bound, no file), so a publisher never writes a statement that clients
// cannot read.
std::string statementBody(const ReleaseStatement& statement);

// The statement's last line, "signature " + base64 + LF.
std::string signatureLine(const Signature& signature);

}  // namespace updater
