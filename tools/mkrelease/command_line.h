#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace updater {

// Exit statuses of mkrelease.
constexpr int kExitSuccess = 0;
constexpr int kExitRefused = 1;    // the release was refused or could not be written
constexpr int kExitUsage = 2;      // a bad command line

// Runs mkrelease with `arguments` (UTF-8, without the program's name):
//   [--key FILE [--sequence N] [--expires DAYS]] SOURCE_DIR OUT_DIR
//                        publish a release (publishRelease), signed with the
//                        private key in FILE when --key is given
//   keygen FILE          make a key pair: the private key into FILE (never
//                        replaced), the public key's base64 to `out`
//   --checksum FILE      print the file's release checksum
//   --help               print the usage
// Output to `out`; messages, progress and warnings to `err`. Returns the exit
// status; never throws.
int runMkrelease(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace updater
