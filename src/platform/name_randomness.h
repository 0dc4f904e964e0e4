#pragma once

#include <cstdint>

namespace updater {

// A random number for a temporary file's name, so that names made at the
// same moment by other programs (or other runs) seldom clash; a clash is
// handled by the caller, which tries another. Not for secrets: the system's
// randomness seeds a fast generator once per thread, since asking the system
// for every name cost as much as writing a small file.
std::uint32_t randomNameNumber();

}  // namespace updater
