#pragma once

#include <cstddef>

namespace updater {

// Takes a file's bytes in order, in pieces of any size.
class ByteSink {
public:
    virtual void take(const char* data, std::size_t size) = 0;

protected:
    ~ByteSink() = default;
};

// A file opened for reading, byte by byte without any translation. Closed when
// destroyed.
class InputStream {
public:
    virtual ~InputStream() = default;
    // Reads up to `size` bytes into `buffer`; returns how many were read, 0 only
    // at the end of the file. Throws RunError when reading fails.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;

    // Hands every byte not read yet to `sink`, in order, up to the end of the
    // file. This one reads them into a buffer of its own; a stream that can
    // show the file's bytes where they lie does that instead. Throws RunError
    // when reading fails, possibly after some pieces were taken.
    virtual void readEach(ByteSink& sink);
};

}  // namespace updater
