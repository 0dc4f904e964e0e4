#include "file_checksum.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <stdexcept>

// x86-64 processors get kernels for their vector extensions, chosen at run
// time, so the program still runs on any of them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UPDATER_CHECKSUM_X86 1
#include <immintrin.h>
#endif

namespace updater {
namespace {

constexpr std::size_t kPositions = 100;
constexpr std::uint32_t kEntryModulus = 10000;
constexpr std::uint32_t kSumModulus = 100000;
// 257 rows of bytes of at most 255 fit a 16-bit counter (255 * 257 = 65535).
constexpr std::size_t kRowsPerBatch = 257;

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

// Row kernels: each adds `rows` whole rows of 100 bytes into the totals,
// position by position. Bytes are summed in 16-bit lanes and widened into the
// totals once per batch.
using RowKernel = void (*)(const unsigned char* data, std::size_t rows, std::uint64_t* totals);

// Any processor: a loop the compiler vectorizes as far as the target allows.
void addRowsPortable(const unsigned char* data, std::size_t rows, std::uint64_t* totals)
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

#ifdef UPDATER_CHECKSUM_X86
// Adds the 16-bit lanes of a batch to the totals: whole groups of lanes from
// position 0 on, then only the last `tailLanes` lanes of the final group,
// which overlaps the group before it so that no load crosses the row's end.
template <std::size_t kLanes, std::size_t kGroups>
void flushLanes(const std::uint16_t (&lanes)[kGroups][kLanes], std::size_t tailLanes, std::uint64_t* totals)
{
    for (std::size_t g = 0; g + 1 < kGroups; ++g) {
        for (std::size_t l = 0; l < kLanes; ++l)
            totals[g * kLanes + l] += lanes[g][l];
    }
    for (std::size_t l = kLanes - tailLanes; l < kLanes; ++l)
        totals[kPositions - kLanes + l] += lanes[kGroups - 1][l];
}

// AVX2: a row is six groups of 16 bytes (positions 0..95) and the 16 bytes
// ending the row (84..99, of which 96..99 count), each widened to 16 lanes.
// The seven accumulators stay in registers for the whole batch.
__attribute__((target("avx2"))) void addRowsAvx2(const unsigned char* data, std::size_t rows,
                                                 std::uint64_t* totals)
{
    constexpr std::size_t kGroups = 7;
    while (rows > 0) {
        const std::size_t count = std::min(rows, kRowsPerBatch);
        __m256i sums[kGroups];
        for (__m256i& sum : sums)
            sum = _mm256_setzero_si256();
        for (std::size_t r = 0; r < count; ++r, data += kPositions) {
            for (std::size_t g = 0; g < kGroups; ++g) {
                const std::size_t offset = g + 1 < kGroups ? g * 16 : kPositions - 16;
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
                sums[g] = _mm256_add_epi16(sums[g], _mm256_cvtepu8_epi16(bytes));
            }
        }
        alignas(32) std::uint16_t lanes[kGroups][16];
        for (std::size_t g = 0; g < kGroups; ++g)
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[g]), sums[g]);
        flushLanes(lanes, kPositions - (kGroups - 1) * 16, totals);
        rows -= count;
    }
}

// AVX-512BW: three groups of 32 bytes (positions 0..95) and the 32 bytes
// ending the row (68..99, of which 96..99 count), widened to 32 lanes each.
__attribute__((target("avx512bw"))) void addRowsAvx512(const unsigned char* data, std::size_t rows,
                                                       std::uint64_t* totals)
{
    constexpr std::size_t kGroups = 4;
    while (rows > 0) {
        const std::size_t count = std::min(rows, kRowsPerBatch);
        __m512i sums[kGroups];
        for (__m512i& sum : sums)
            sum = _mm512_setzero_si512();
        for (std::size_t r = 0; r < count; ++r, data += kPositions) {
            for (std::size_t g = 0; g < kGroups; ++g) {
                const std::size_t offset = g + 1 < kGroups ? g * 32 : kPositions - 32;
                const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + offset));
                sums[g] = _mm512_add_epi16(sums[g], _mm512_cvtepu8_epi16(bytes));
            }
        }
        alignas(64) std::uint16_t lanes[kGroups][32];
        for (std::size_t g = 0; g < kGroups; ++g)
            _mm512_store_si512(lanes[g], sums[g]);
        flushLanes(lanes, kPositions - (kGroups - 1) * 32, totals);
        rows -= count;
    }
}
#endif

RowKernel rowKernel(ChecksumKernel kernel)
{
    switch (kernel) {
#ifdef UPDATER_CHECKSUM_X86
    case ChecksumKernel::Avx512: return addRowsAvx512;
    case ChecksumKernel::Avx2: return addRowsAvx2;
#else
    case ChecksumKernel::Avx512:
    case ChecksumKernel::Avx2:
#endif
    case ChecksumKernel::Portable: break;
    }
    return addRowsPortable;
}

// The widest kernel this processor runs (the processor and the system must
// both support the instructions).
ChecksumKernel widestKernel()
{
    return availableChecksumKernels().back();
}

// The kernel in use, chosen once unless a test or a benchmark chooses.
std::atomic<ChecksumKernel>& kernelInUse()
{
    static std::atomic<ChecksumKernel> kernel{widestKernel()};
    return kernel;
}

void addRows(const unsigned char* data, std::size_t rows, std::uint64_t* totals)
{
    rowKernel(kernelInUse().load(std::memory_order_relaxed))(data, rows, totals);
}

// The checksum as the sink of a stream's bytes.
class ChecksumSink : public ByteSink {
public:
    void take(const char* data, std::size_t size) override { checksum.add(data, size); }
    ChecksumAccumulator checksum;
};

}  // namespace

const char* checksumKernelName(ChecksumKernel kernel)
{
    switch (kernel) {
    case ChecksumKernel::Portable: return "portable";
    case ChecksumKernel::Avx2: return "avx2";
    case ChecksumKernel::Avx512: return "avx512";
    }
    return "portable";
}

std::optional<ChecksumKernel> checksumKernelNamed(std::string_view name)
{
    for (const ChecksumKernel kernel : {ChecksumKernel::Portable, ChecksumKernel::Avx2, ChecksumKernel::Avx512})
        if (name == checksumKernelName(kernel))
            return kernel;
    return std::nullopt;
}

std::vector<ChecksumKernel> availableChecksumKernels()
{
    std::vector<ChecksumKernel> kernels{ChecksumKernel::Portable};
#ifdef UPDATER_CHECKSUM_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back(ChecksumKernel::Avx2);
    if (__builtin_cpu_supports("avx512bw"))
        kernels.push_back(ChecksumKernel::Avx512);
#endif
    return kernels;
}

ChecksumKernel checksumKernelInUse()
{
    return kernelInUse().load();
}

void useChecksumKernel(ChecksumKernel kernel)
{
    const auto available = availableChecksumKernels();
    if (std::find(available.begin(), available.end(), kernel) == available.end())
        throw std::invalid_argument(std::string("this processor has no ") + checksumKernelName(kernel));
    kernelInUse().store(kernel);
}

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
    ChecksumSink sink;
    stream.readEach(sink);
    return sink.checksum.result();
}

float fileChecksum(const FileFacts& files, const std::string& path)
{
    const auto stream = files.openForReading(path);
    return streamChecksum(*stream);
}

}  // namespace updater
