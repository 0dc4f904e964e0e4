#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace updater::testing {

MemoryStream::MemoryStream(std::string data, std::size_t maxRead)
    : data_(std::move(data)), maxRead_(maxRead)
{
}

std::size_t MemoryStream::read(char* buffer, std::size_t size)
{
    const std::size_t count = std::min({size, maxRead_, data_.size() - offset_});
    std::memcpy(buffer, data_.data() + offset_, count);
    offset_ += count;
    return count;
}

}  // namespace updater::testing
