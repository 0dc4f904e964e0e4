/*
 * Builds the signed text of a release statement, tests beforehand whether such a text can be
 * built, and reads back the sequence of one already published. Both the test and the real
 * statement go through statementBody, so they meet the same limits. Failures to build or sign
 * leave here as PublishError, while an old statement that cannot be parsed only leads to a
 * warning.
 */
#include "release_signing.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "publish_error.h"
#include "release_refusal.h"
#include "release_statement.h"
#include "utf8_paths.h"

namespace updater {

std::string signedStatement(const ReleaseSigning& signing, const std::map<std::string, FileFingerprint>& files)
{
    ReleaseStatement statement;
    statement.sequence = signing.sequence;
    statement.expires = signing.expires;
    statement.files = files;
    try {
        const std::string body = statementBody(statement);
        // The signature is made over exactly the bytes returned in front of it, so the body is
        // built once and used for both.
        return body + signatureLine(signing.key.sign(body));
    } catch (const std::invalid_argument& error) {
        throw PublishError(std::string("cannot write the release statement: ") + error.what());
    } catch (const CryptoError& error) {
        throw PublishError(std::string("cannot sign the release statement: ") + error.what());
    }
}

void checkStatementFits(const std::vector<std::string>& archives)
{
    // The largest statement these files could give: every size at its bound.
    ReleaseStatement widest;
    widest.sequence = kMaxReleaseSequence;
    widest.files[std::string(kManifestFileName)] = FileFingerprint{kMaxStatedFileSize, {}};
    for (const auto& archive : archives)
        widest.files[archive] = FileFingerprint{kMaxStatedFileSize, {}};
    try {
        // The text is thrown away; only whether it can be built matters.
        statementBody(widest);
    } catch (const std::invalid_argument& error) {
        throw PublishError(std::string("the release cannot be signed: ") + error.what());
    }
}

std::optional<std::uint64_t> publishedSequence(const std::filesystem::path& statementFile, std::ostream& log)
{
    std::error_code error;
    // A missing file, a folder or a link counts as nothing published, without a warning.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(statementFile, error)))
        return std::nullopt;
    std::ifstream in(statementFile, std::ios::binary);
    std::string bytes;
    // One byte over the bound, so an oversized file is not cut down to a length that would pass.
    bytes.resize(kMaxStatementSize + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    try {
        return parseReleaseStatement(bytes).statement.sequence;
    } catch (const ReleaseRefusal&) {
        log << "mkrelease: warning: " << pathInMessages(statementFile)
            << " cannot be read; the new release's sequence is not compared with it\n";
        return std::nullopt;
    }
}

}  // namespace updater
