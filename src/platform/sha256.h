#pragma once

#include <string>
#include <string_view>

#include "file_fingerprint.h"

namespace updater {

// The SHA-256 of `bytes`. Throws CryptoError when the library fails.
Sha256Digest sha256Of(std::string_view bytes);

// The size and SHA-256 of the regular file at `path`, read in pieces of
// 64 KiB, so memory does not grow with the file. Throws RunError when the
// file cannot be opened or read, when it is no regular file, or when the
// library fails (ReleaseRefused).
FileFingerprint fingerprintFile(const std::string& path);

}  // namespace updater
