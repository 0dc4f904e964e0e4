#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ed25519.h"
#include "file_fingerprint.h"
#include "utc_time.h"

namespace updater {

// How a release is signed: the maker's key and what the statement says
// besides the files.
struct ReleaseSigning {
    Ed25519PrivateKey key;
    std::uint64_t sequence = 0;
    std::optional<UtcSeconds> expires;
};

// The whole statement qv_1/info.sig for `files` (by path below qv_1/): its
// body and the signature line. Throws PublishError when the statement cannot
// be written (a path or size it cannot hold, see statementBody).
std::string signedStatement(const ReleaseSigning& signing, const std::map<std::string, FileFingerprint>& files);

// Refuses, before anything is written, what would make a statement clients
// cannot read: a path it cannot hold, or more files than fit its bound.
// Throws PublishError.
void checkStatementFits(const std::vector<std::string>& archives);

// The sequence of the statement already at `statementFile`, when there is one
// that can be read; a statement that cannot be read gets a warning on `log`.
std::optional<std::uint64_t> publishedSequence(const std::filesystem::path& statementFile, std::ostream& log);

}  // namespace updater
