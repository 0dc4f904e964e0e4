#pragma once

#include <cstddef>

namespace updater {

// A file opened for reading, byte by byte without any translation. Closed when
// destroyed.
class InputStream {
public:
    virtual ~InputStream() = default;
    // Reads up to `size` bytes into `buffer`; returns how many were read, 0 only
    // at the end of the file. Throws RunError when reading fails.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

}  // namespace updater
