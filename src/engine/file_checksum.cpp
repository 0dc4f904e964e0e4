#include "file_checksum.h"

#include <algorithm>
#include <vector>

namespace updater {
namespace {

constexpr std::size_t kPositions = 100;
constexpr std::uint32_t kEntryModulus = 10000;
constexpr std::uint32_t kSumModulus = 100000;
// 257 rows of bytes of at most 255 fit a 16-bit counter (255 * 257 = 65535).
constexpr std::size_t kRowsPerBatch = 257;
constexpr std::size_t kReadSize = 1 << 20;

// Each position's starting value: i + (i mod 23), with eight fixed exceptions.
struct InitialTable {
    std::uint32_t value[kPositions];
    constexpr InitialTable() : value()
    {
        for (std::size_t i = 0; i < kPositions; ++i)
            value[i] = static_cast<std::uint32_t>(i + i % 23);
        value[1] = 9;
        value[11] = 3;
        value[22] = 16;
        value[35] = 46;
        value[50] = 2;
        value[69] = 55;
        value[74] = 11;
        value[82] = 88;
    }
};
constexpr InitialTable kInitial;

// Adds whole rows of 100 bytes, position by position. The inner loop is what
// the compiler vectorizes: 16-bit lanes, widened only once per batch.
void addRows(const unsigned char* data, std::size_t rows, std::uint64_t* totals)
{
    std::uint16_t batch[kPositions];
    while (rows > 0) {
        const std::size_t count = std::min(rows, kRowsPerBatch);
        std::fill(std::begin(batch), std::end(batch), 0);
        for (std::size_t r = 0; r < count; ++r, data += kPositions) {
            for (std::size_t j = 0; j < kPositions; ++j)
                batch[j] = static_cast<std::uint16_t>(batch[j] + data[j]);
        }
        for (std::size_t j = 0; j < kPositions; ++j)
            totals[j] += batch[j];
        rows -= count;
    }
}

}  // namespace

ChecksumAccumulator::ChecksumAccumulator()
{
    std::fill(std::begin(totals_), std::end(totals_), 0);
}

void ChecksumAccumulator::add(const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Finish a row begun by an earlier call, then whole rows, then the rest.
    while (size > 0 && position_ != 0) {
        totals_[position_] += *bytes++;
        --size;
        position_ = (position_ + 1) % kPositions;
    }
    const std::size_t rows = size / kPositions;
    addRows(bytes, rows, totals_);
    bytes += rows * kPositions;
    size -= rows * kPositions;
    for (; size > 0; --size)
        totals_[position_++] += *bytes++;
}

float ChecksumAccumulator::result() const
{
    // Each entry was kept mod 10000 after every byte; as only additions took
    // place, the remainder of the whole total is the same number.
    std::uint32_t sum = 0;
    for (std::size_t j = 0; j < kPositions; ++j) {
        const auto entry = static_cast<std::uint32_t>((kInitial.value[j] + totals_[j]) % kEntryModulus);
        sum = (sum + entry) % kSumModulus;
    }
    return static_cast<float>(sum);
}

float streamChecksum(InputStream& stream)
{
    std::vector<char> buffer(kReadSize);
    ChecksumAccumulator checksum;
    while (const std::size_t got = stream.read(buffer.data(), buffer.size()))
        checksum.add(buffer.data(), got);
    return checksum.result();
}

float fileChecksum(const FileFacts& files, const std::string& path)
{
    const auto stream = files.openForReading(path);
    return streamChecksum(*stream);
}

}  // namespace updater
