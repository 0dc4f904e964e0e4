#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "publish_error.h"

// The key file as a file of the system: who may read it. Each system has its
// own (posix/ and win32/key_file_access.cpp); the key inside is key_file.h's.
namespace updater {

// A PEM key is a few hundred bytes; anything far larger is no key file.
constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

// The error "the key file FILE PROBLEM", the file named as messages show it.
PublishError keyFileError(const std::filesystem::path& file, const std::string& problem);

// Writes `bytes` into a new file at `file` that only its owner may read and
// write (POSIX: mode 0600 whatever the umask; Windows: a protected access
// list that grants the current user alone), flushed to disk. Never replaces
// anything and never follows a link at `file`; a file left half-written is
// removed. Throws PublishError (keyFileError).
void writeOwnerOnlyFile(const std::filesystem::path& file, std::string_view bytes);

// The bytes of the key file `file` (links followed). A file that others may
// read gets a warning on `log` (POSIX: any permission bit for the group or
// others; Windows: an entry of its access list that lets anyone but its
// owner, SYSTEM or the administrators read it). Throws PublishError
// (keyFileError) when it cannot be read, is no regular file or is larger
// than kMaxKeyFileSize.
std::string readKeyFile(const std::filesystem::path& file, std::ostream& log);

}  // namespace updater
