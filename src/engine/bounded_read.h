#pragma once

#include <cstddef>
#include <string>

#include "input_stream.h"

namespace updater {

// The bytes of `in` up to `limit` of them; a stream that holds more gives its
// first `limit` bytes only, so a file from outside (the release statement)
// can be read whole without trusting its size. Give one byte more than the
// reader accepts to let it see that the file is too large. Throws RunError
// when reading fails.
std::string readAtMost(InputStream& in, std::size_t limit);

}  // namespace updater
