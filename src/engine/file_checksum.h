#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The ways the checksum can sum rows of bytes, from the plainest to the
// widest; each gives the same result, and each but the first needs the
// processor's vector instructions of its name.
enum class ChecksumKernel { Portable, Avx2, Avx512 };

// "portable", "avx2", "avx512".
const char* checksumKernelName(ChecksumKernel kernel);

// The kernel of that name; nothing for an unknown name.
std::optional<ChecksumKernel> checksumKernelNamed(std::string_view name);

// The kernels this processor (and its system) runs, the plainest first.
std::vector<ChecksumKernel> availableChecksumKernels();

// The kernel every checksum uses: the widest available unless
// useChecksumKernel chose another.
ChecksumKernel checksumKernelInUse();

// Makes every later checksum use `kernel`, so that tests and benchmarks can
// measure each one; the program itself never calls it. Throws
// std::invalid_argument for a kernel this processor lacks.
void useChecksumKernel(ChecksumKernel kernel);

// Checksum of everything the stream yields.
float streamChecksum(InputStream& stream);

// Checksum of a file, read through the file services. Throws RunError when the
// file cannot be opened or read; the file is closed either way.
float fileChecksum(const FileFacts& files, const std::string& path);

}  // namespace updater
