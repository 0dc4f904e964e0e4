#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_fingerprint.h"
#include "release_refusal.h"
#include "release_statement.h"
#include "signature_verifier.h"
#include "utc_time.h"

namespace updater {

// A release statement that passed checkReleaseStatement: signed by a
// configured key, not expired, not older than what is installed, and naming
// the info.dat that was fetched. Only that function makes one.
class VerifiedRelease {
public:
    const ReleaseStatement& statement() const { return statement_; }
    std::uint64_t sequence() const { return statement_.sequence; }

private:
    explicit VerifiedRelease(ReleaseStatement statement) : statement_(std::move(statement)) {}
    friend VerifiedRelease checkReleaseStatement(std::string_view, const std::vector<PublicKey>&,
                                                 const SignatureVerifier&, UtcSeconds, std::optional<std::uint64_t>,
                                                 const FileFingerprint&);

    ReleaseStatement statement_;
};

// Checks the statement fetched as qv_1/info.sig, in this order:
//   1. it reads (parseReleaseStatement);
//   2. one of `keys` verifies its signature over the signed part;
//   3. `now` lies before its expiry time, if it has one;
//   4. its sequence is not below `installedSequence` (the highest installed
//      in this program folder; nothing when none has been);
//   5. it lists info.dat with `manifest`'s size and SHA-256.
// Pure: the time and everything measured are passed in.
// Throws ReleaseRefusal for the first check that fails: MalformedStatement,
// BadSignature (also when `keys` is empty), Expired, OlderThanInstalled,
// FileNotListed or FileMismatch (for info.dat).
VerifiedRelease checkReleaseStatement(std::string_view statementBytes, const std::vector<PublicKey>& keys,
                                      const SignatureVerifier& verifier, UtcSeconds now,
                                      std::optional<std::uint64_t> installedSequence,
                                      const FileFingerprint& manifest);

// The size the verified statement gives for the file at `path` below qv_1/
// ("data/x.dat.zip"): a download of it may stop as soon as it grows past it.
// Throws ReleaseRefusal (FileNotListed) when the statement does not list it.
std::uint64_t statedSize(const VerifiedRelease& release, const std::string& path);

// Checks a downloaded file against the verified statement: listed, of the
// stated size and SHA-256. Throws ReleaseRefusal (FileNotListed or
// FileMismatch, naming `path`).
void checkDownloadedFile(const VerifiedRelease& release, const std::string& path, const FileFingerprint& downloaded);

// The refusal for a download stopped because it grew past `statedSize` bytes
// (FileMismatch, naming `path`).
ReleaseRefusal downloadTooLarge(const std::string& path, std::uint64_t statedSize);

}  // namespace updater
