/*
 * Collects a stream in pieces of up to 64 KiB, so the string grows with what arrives, not with the
 * limit.
 */
#include "bounded_read.h"

#include <algorithm>

namespace updater {

std::string readAtMost(InputStream& in, std::size_t limit)
{
    constexpr std::size_t kPiece = 64 * 1024;
    std::string bytes;
    while (bytes.size() < limit) {
        const std::size_t start = bytes.size();
        bytes.resize(start + std::min(kPiece, limit - start));
        const std::size_t got = in.read(bytes.data() + start, bytes.size() - start);
        // Cuts off the zero bytes a short read left unfilled.
        bytes.resize(start + got);
        if (got == 0)
            break;
    }
    return bytes;
}

}  // namespace updater
