#pragma once

#include <cstdint>
#include <string>

#include "input_stream.h"

namespace updater {

// Hands the bytes of the open regular file `fd` from `offset` to its end to
// `sink` straight from the page cache, through windows of the file mapped one
// at a time, so that nothing is copied. Returns the offset it ended at.
//
// A file that another process shortens meanwhile cannot crash the program:
// the pages that went show zeros to the sink, and then this throws RunError
// naming `path`. Throws RunError (fileError) when the file cannot be mapped.
std::uint64_t readMapped(int fd, std::uint64_t offset, const std::string& path, ByteSink& sink);

}  // namespace updater
