/*
 * Holds streamChecksum against fixed figures and against a slow reference written out in plain
 * loops. Inputs pass through a memory stream that can limit the size of a read, since the result
 * must not depend on how the data arrives. The kernel that does the summing is a setting shared by
 * the tests, so the one that switches it puts the earlier choice back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include "file_checksum.h"
#include "memory_stream.h"

namespace updater {
namespace {

using testing::MemoryStream;

// The checksum exactly as the format defines it: 100-byte pieces, 16-bit
// entries kept mod 10000, a running sum mod 100000. The fast one must agree.
float referenceChecksum(const std::string& data)
{
    // Column j starts from table[j] and gathers the bytes at positions j, j + 100, j + 200 and so
    // on.
    std::int16_t table[100];
    for (int i = 0; i < 100; ++i)
        table[i] = static_cast<std::int16_t>(i + i % 23);
    // These eight entries replace what the formula gave; the table then adds up to 5808, the
    // checksum of empty input.
    table[1] = 9; table[11] = 3; table[22] = 16; table[35] = 46;
    table[50] = 2; table[69] = 55; table[74] = 11; table[82] = 88;
    for (std::size_t piece = 0; piece < data.size(); piece += 100) {
        for (std::size_t j = 0; j < 100 && piece + j < data.size(); ++j) {
            // Where char is signed, a byte of 255 would otherwise count as -1.
            const auto byte = static_cast<unsigned char>(data[piece + j]);
            // At most 9999 + 255 = 10254 before the remainder, so the entry fits 16 bits.
            table[j] = static_cast<std::int16_t>((byte + table[j]) % 10000);
        }
    }
    float sum = 0;
    // The sum stays below 110000 before each remainder, and a float holds whole numbers of that
    // size exactly, so nothing is rounded.
    for (int j = 0; j < 100; ++j)
        sum = static_cast<float>(static_cast<std::int32_t>(static_cast<float>(table[j]) + sum) % 100000);
    return sum;
}

float checksumOf(const std::string& data, std::size_t maxRead = std::string::npos)
{
    MemoryStream stream(data, maxRead);
    return streamChecksum(stream);
}

// PrintTo shows the label in test output in place of up to 10000 raw bytes.
struct ChecksumCase {
    const char* label;
    std::string data;
    float expected;
    friend void PrintTo(const ChecksumCase& c, std::ostream* os) { *os << c.label; }
};

class KnownChecksum : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(KnownChecksum, GivesTheDocumentedValue)
{
    EXPECT_EQ(checksumOf(GetParam().data), GetParam().expected) << GetParam().label;
    // The reference is held to the same figures, because the other tests rely on it for inputs
    // without a fixed value.
    EXPECT_EQ(referenceChecksum(GetParam().data), GetParam().expected) << GetParam().label;
}

// "abc" adds 97 + 98 + 99 = 294 to 5808, giving 6102. With 4000 bytes of 255 each column gains 40
// * 255 = 10200, which mod 10000 leaves 200; a hundred columns make 20000 + 5808 = 25808. With
// 10000 bytes the sum is 555808 and wraps to 55808.
INSTANTIATE_TEST_SUITE_P(Files, KnownChecksum, ::testing::Values(
    ChecksumCase{"empty", "", 5808},
    ChecksumCase{"abc", "abc", 6102},
    ChecksumCase{"100 zero bytes", std::string(100, '\0'), 5808},
    ChecksumCase{"101 times a", std::string(101, 'a'), 15605},
    ChecksumCase{"4000 bytes of 255", std::string(4000, '\xff'), 25808},
    ChecksumCase{"10000 bytes of 255", std::string(10000, '\xff'), 55808}));

TEST(Checksum, AgreesWithTheReferenceWhateverTheReadSizes)
{
    std::mt19937 random(1234);
    // 257 rows of 255 add up to 65535, the most an unsigned 16-bit counter holds, so sizes at and
    // just past 257 rows probe that edge.
    for (const std::size_t size : {1u, 99u, 100u, 101u, 257u * 100u, 257u * 100u + 1, 300000u}) {
        std::string data(size, '\0');
        for (auto& c : data)
            c = static_cast<char>(random());
        const float expected = referenceChecksum(data);
        for (const std::size_t maxRead : {std::size_t{1}, std::size_t{7}, std::size_t{100},
                                          std::size_t{4096}, std::string::npos})
            EXPECT_EQ(checksumOf(data, maxRead), expected) << size << " bytes, reads of " << maxRead;
    }
}

TEST(Checksum, IgnoresTrailingZerosAndSwapsHundredApart)
{
    const std::string text = "Quenvia klient 6.1.0.26\r\n";
    EXPECT_EQ(checksumOf(text + std::string(12345, '\0')), checksumOf(text));

    std::string data(1000, 'x');
    // Positions 3 and 703 both fall in column 3, so swapping them leaves its total alone. Raising
    // position 4 by one changes column 4 and must show.
    data[3] = 'A';
    data[703] = 'B';
    std::string swapped = data;
    std::swap(swapped[3], swapped[703]);
    EXPECT_EQ(checksumOf(data), checksumOf(swapped));
    swapped[4] = 'y';
    EXPECT_NE(checksumOf(data), checksumOf(swapped));
}

TEST(Checksum, BytesOfAllValuesOverManyRowsStayExact)
{
    // Enough rows that the 16-bit batches are flushed many times.
    std::string data;
    // The bytes cycle through 255 down to 249. As 100 is no multiple of 7, each column meets all
    // seven values over its 20000 rows.
    for (int i = 0; i < 2'000'000; ++i)
        data += static_cast<char>(255 - i % 7);
    EXPECT_EQ(checksumOf(data), referenceChecksum(data));
}

// Every kernel this processor has gives what the plain loop gives, over
// sizes that end anywhere in a row and in a batch. UPDATER_CHECKSUM_KERNEL
// names one kernel to test alone (as the benchmark measures one).
TEST(Checksum, EveryKernelOfThisProcessorAgreesWithTheReference)
{
    std::vector<ChecksumKernel> kernels = availableChecksumKernels();
    // An unknown name fails the test at once, so a typing error cannot pass as a kernel that was
    // tested.
    if (const char* forced = std::getenv("UPDATER_CHECKSUM_KERNEL"); forced != nullptr && *forced != '\0') {
        const auto kernel = checksumKernelNamed(forced);
        ASSERT_TRUE(kernel.has_value()) << "no kernel named " << forced;
        kernels = {*kernel};
    }
    const ChecksumKernel widest = checksumKernelInUse();
    std::mt19937 random(99);
    std::vector<std::string> inputs;
    // The sizes include one byte short of 257 full rows, and 257 rows followed by a row that lacks
    // its last byte.
    for (const std::size_t size : {0u, 17u, 100u, 257u * 100u - 1, 257u * 100u + 99, 1'000'003u}) {
        std::string data(size, '\0');
        for (auto& c : data)
            c = static_cast<char>(random());
        inputs.push_back(std::move(data));
    }
    inputs.push_back(std::string(3 * 257 * 100 + 50, '\xff'));  // every counter at its largest
    for (const ChecksumKernel kernel : kernels) {
        SCOPED_TRACE(checksumKernelName(kernel));
        useChecksumKernel(kernel);
        EXPECT_EQ(checksumKernelInUse(), kernel);
        for (const std::string& data : inputs)
            for (const std::size_t maxRead : {std::size_t{99}, std::size_t{4096}, std::string::npos})
                EXPECT_EQ(checksumOf(data, maxRead), referenceChecksum(data))
                    << data.size() << " bytes, reads of " << maxRead;
    }
    // The choice outlives this test, so later ones would otherwise run on the last kernel of the
    // list.
    useChecksumKernel(widest);
}

TEST(Checksum, AKernelThisProcessorLacksIsRefused)
{
    EXPECT_EQ(availableChecksumKernels().front(), ChecksumKernel::Portable) << "the plain loop runs anywhere";
    // Names are checked for all three kernels, present or not. The refusal can be tried only for
    // those this processor lacks.
    for (const ChecksumKernel kernel : {ChecksumKernel::Portable, ChecksumKernel::Avx2, ChecksumKernel::Avx512}) {
        EXPECT_EQ(checksumKernelNamed(checksumKernelName(kernel)), kernel);
        const auto available = availableChecksumKernels();
        if (std::find(available.begin(), available.end(), kernel) == available.end()) {
            EXPECT_THROW(useChecksumKernel(kernel), std::invalid_argument) << checksumKernelName(kernel);
        }
    }
    EXPECT_FALSE(checksumKernelNamed("sse9").has_value());
}

}  // namespace
}  // namespace updater
