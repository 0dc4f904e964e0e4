#pragma once

#include <filesystem>
#include <ostream>

#include "ed25519.h"

namespace updater {

// Makes a new Ed25519 key pair and writes its private key to `file` as PEM
// text, readable by its owner only (mode 0600 on POSIX, an access list of
// the owner alone on Windows: key_file_access.h), flushed to disk. Never
// replaces anything: a file (or link) already at `file` is an error. Returns
// the public key. Throws PublishError naming the file.
PublicKey makeKeyFile(const std::filesystem::path& file);

// The private key in `file` (PEM, as makeKeyFile writes it). A key file that
// others may read gets a warning on `log`. Throws PublishError naming the file
// when it cannot be read or holds no usable Ed25519 key.
Ed25519PrivateKey loadKeyFile(const std::filesystem::path& file, std::ostream& log);

}  // namespace updater
