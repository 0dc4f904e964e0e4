/*
 * Decides whether a signed release may be installed, by comparing its statement with the
 * configured keys, the time, the installed sequence and the fingerprints of fetched files. The
 * manifest is compared while the statement is being accepted; archives are compared later against
 * the VerifiedRelease that this produces. Both go through the same lookup and comparison, so an
 * unlisted file and a differing one are refused alike in either phase.
 */
#include "release_check.h"

#include <algorithm>

#include "name_rules.h"
#include "release_layout.h"
#include "release_refusal.h"
#include "text_case.h"

namespace updater {
namespace {

// "2027-01-31 12:00:00 UTC", for the user.
std::string readableUtc(UtcSeconds moment)
{
    std::string text = isoUtcText(moment);
    std::replace(text.begin(), text.end(), 'T', ' ');
    text.pop_back();  // the "Z"
    return text + " UTC";
}

// The reference points into the statement's own map, so it is valid only while that statement
// lives.
const FileFingerprint& statedFile(const ReleaseStatement& statement, const std::string& path)
{
    const auto found = statement.files.find(path);
    if (found == statement.files.end())
        throw ReleaseRefusal::fileNotListed(path);
    return found->second;
}

void compare(const std::string& path, const FileFingerprint& stated, const FileFingerprint& actual)
{
    // Size goes first because its message can show both numbers; the digest then catches a changed
    // file of equal length.
    if (actual.size != stated.size)
        throw ReleaseRefusal::fileMismatch(path, "rozmiar " + std::to_string(actual.size) + " B zamiast " +
                                                     std::to_string(stated.size) + " B");
    if (actual.sha256 != stated.sha256)
        throw ReleaseRefusal::fileMismatch(path, "inna suma SHA-256");
}

}  // namespace

VerifiedRelease checkReleaseStatement(std::string_view statementBytes, const std::vector<PublicKey>& keys,
                                      const SignatureVerifier& verifier, UtcSeconds now,
                                      std::optional<std::uint64_t> installedSequence,
                                      const FileFingerprint& manifest)
{
    // Parsing has to come before the signature check, since it is what separates the signed bytes
    // from the signature. Nothing the statement says is acted on until a key has verified it.
    SignedStatement read = parseReleaseStatement(statementBytes);
    const bool signedByAKey = std::any_of(keys.begin(), keys.end(), [&](const PublicKey& key) {
        return verifier.verify(key, read.signedPart, read.signature);
    });
    if (!signedByAKey)
        throw ReleaseRefusal::badSignature();

    ReleaseStatement& statement = read.statement;
    // The expiry moment itself already counts as expired: a statement expiring at 12:00:00 is
    // refused at 12:00:00 and accepted at 11:59:59.
    if (statement.expires && now >= *statement.expires)
        throw ReleaseRefusal::expired(readableUtc(*statement.expires));
    // An equal sequence passes, so the installed release can be installed again: with 7 installed,
    // 7 and 8 are accepted and 6 is refused.
    if (installedSequence && statement.sequence < *installedSequence)
        throw ReleaseRefusal::olderThanInstalled(statement.sequence, *installedSequence);
    const std::string manifestPath(kManifestFileName);
    compare(manifestPath, statedFile(statement, manifestPath), manifest);
    return VerifiedRelease(std::move(statement));
}

std::uint64_t statedSize(const VerifiedRelease& release, const std::string& path)
{
    return statedFile(release.statement(), path).size;
}

void checkDownloadedFile(const VerifiedRelease& release, const std::string& path, const FileFingerprint& downloaded)
{
    compare(path, statedFile(release.statement(), path), downloaded);
}

ReleaseRefusal downloadTooLarge(const std::string& path, std::uint64_t statedSize)
{
    return ReleaseRefusal::fileMismatch(path, "większy niż podany rozmiar " + std::to_string(statedSize) + " B");
}

}  // namespace updater
