#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_facts.h"
#include "input_stream.h"

namespace updater {

// The release checksum: byte k of a file adds into position k mod 100 of a
// table of 100 counters kept mod 10000; the result is the sum of the counters
// mod 100000, a whole number from 0 to 99999. Feed bytes in any split.
class ChecksumAccumulator {
public:
    ChecksumAccumulator();
    void add(const char* data, std::size_t size);
    float result() const;

private:
    std::uint64_t totals_[100];  // bytes summed per position since the start
    std::size_t position_ = 0;   // position of the next byte (offset mod 100)
};

// Checksum of everything the stream yields.
float streamChecksum(InputStream& stream);

// Checksum of a file, read through the file services. Throws RunError when the
// file cannot be opened or read; the file is closed either way.
float fileChecksum(const FileFacts& files, const std::string& path);

}  // namespace updater
