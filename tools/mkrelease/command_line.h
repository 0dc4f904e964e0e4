#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace updater {

// Exit statuses of mkrelease.
constexpr int kExitSuccess = 0;
constexpr int kExitRefused = 1;    // the release was refused or could not be written
constexpr int kExitUsage = 2;      // a bad command line

// Runs mkrelease with `arguments` (without the program's name):
//   SOURCE_DIR OUT_DIR   publish a release (publishRelease)
//   --checksum FILE      print the file's release checksum
//   --help               print the usage
// Output to `out`; messages, progress and warnings to `err`. Returns the exit
// status; never throws.
int runMkrelease(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace updater
