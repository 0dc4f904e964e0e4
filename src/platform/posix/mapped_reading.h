#pragma once

#include <cstdint>
#include <string>

#include "input_stream.h"

namespace updater {

// Hands the bytes of the open regular file `fd` from `offset` to its end to
// `sink` straight from the page cache, through windows of the file mapped one
// at a time, so that nothing is copied. Returns the offset it got to: the
// end, or the start of a window the system would not map (a file system
// without mappings, no address space left), from which the caller reads.
//
// A file that another process shortens meanwhile cannot crash the program:
// the pages that went show zeros to the sink, and then this throws RunError
// naming `path`.
std::uint64_t readMapped(int fd, std::uint64_t offset, const std::string& path, ByteSink& sink);

}  // namespace updater
