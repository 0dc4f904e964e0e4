// The file checksum, fed in pieces of every size, compared with its
// definition: a table of 100 positions updated from pieces of 100 bytes, then
// summed, in the 16-bit and single-precision arithmetic it was made with.

#include <cstdint>
#include <string>

#include "file_checksum.h"
#include "fuzz_support.h"

using namespace updater;

namespace {

float referenceChecksum(std::string_view bytes)
{
    std::int16_t table[100];
    for (int i = 0; i < 100; ++i)
        table[i] = static_cast<std::int16_t>(i + i % 23);
    table[1] = 9;
    table[11] = 3;
    table[22] = 16;
    table[35] = 46;
    table[50] = 2;
    table[69] = 55;
    table[74] = 11;
    table[82] = 88;
    for (std::size_t start = 0; start < bytes.size(); start += 100) {
        const std::string_view piece = bytes.substr(start, 100);
        for (std::size_t j = 0; j < piece.size(); ++j) {
            const auto byte = static_cast<std::int16_t>(static_cast<unsigned char>(piece[j]));
            table[j] = static_cast<std::int16_t>((byte + table[j]) % 10000);
        }
    }
    float sum = 0;
    for (int j = 0; j < 100; ++j) {
        const auto total = static_cast<std::int32_t>(static_cast<float>(table[j]) + sum);
        sum = static_cast<float>(total % 100000);
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputSplitter input(data, size);
    std::string steps;
    for (int count = input.byte() % 8; count > 0; --count)
        steps += static_cast<char>(input.byte());
    // Long files are made by repeating the input, so that the counters wrap.
    const int repeats = input.byte() % 64 + 1;
    std::string bytes;
    for (int i = 0; i < repeats; ++i)
        bytes += input.rest();

    const float expected = referenceChecksum(bytes);
    fuzz::check(expected >= 0 && expected <= 99999, "the reference left its range");

    fuzz::PiecewiseStream stream(bytes, steps);
    const float streamed = streamChecksum(stream);
    fuzz::check(streamed == expected,
                "checksum " + std::to_string(streamed) + ", definition " + std::to_string(expected));

    ChecksumAccumulator accumulator;
    std::size_t offset = 0;
    for (std::size_t next = 0; offset < bytes.size(); ++next) {
        const std::size_t piece = steps.empty() ? 1 : static_cast<unsigned char>(steps[next % steps.size()]) % 250 + 1;
        const std::size_t take = std::min(piece, bytes.size() - offset);
        accumulator.add(bytes.data() + offset, take);
        offset += take;
    }
    fuzz::check(accumulator.result() == expected, "the accumulator fed piece by piece differs");
    return 0;
}
