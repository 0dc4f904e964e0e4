#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace updater::test {

// `size` bytes that do not compress, the same for the same seed: a file
// whose archive is as large as the file, for downloads that must take time.
inline std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

}  // namespace updater::test
