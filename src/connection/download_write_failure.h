#pragma once

#include <string>

#include "native_file.h"

namespace updater {

// What the user reads when a download's data could not be written to
// `targetPath`: a full disk in the updater's words, anything else with the
// system's text.
std::string downloadWriteFailure(const FileSystemError& error, const std::string& targetPath);

}  // namespace updater
