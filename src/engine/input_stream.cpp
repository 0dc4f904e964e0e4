#include "input_stream.h"

#include <memory>

namespace updater {
namespace {

// A multiple of the 100-byte row and of the page: every read but the last
// ends on a row, and file offsets stay page-aligned. Small enough to stay in
// the processor's cache from the read to the sink.
constexpr std::size_t kBlockSize = 3 * 102400;

// The system copies file data into a page-aligned buffer markedly faster than
// into a misaligned one.
struct alignas(4096) ReadBlock {
    char bytes[kBlockSize];
};

}  // namespace

void InputStream::readEach(ByteSink& sink)
{
    const auto block = std::make_unique_for_overwrite<ReadBlock>();
    while (const std::size_t got = read(block->bytes, sizeof block->bytes))
        sink.take(block->bytes, got);
}

}  // namespace updater
