#pragma once

#include <string>

namespace updater {

// The file version of a Windows executable or library: the four 16-bit numbers
// of VS_FIXEDFILEINFO's file version in its version resource, joined by
// periods ("6.1.0.25"). Empty for any file without one: not a PE file, no
// version resource, or a damaged one. Throws RunError when the file cannot be
// opened or read. Reads only inside the file, whatever its offsets say.
std::string fileVersionText(const std::string& path);

}  // namespace updater
