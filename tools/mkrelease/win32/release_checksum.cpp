#include "release_checksum.h"

#include <memory>

#include "file_checksum.h"
#include "native_file.h"

namespace updater {
namespace {

// Large enough that system calls cost nothing next to the summing, small
// enough to stay in the cache.
constexpr std::size_t kBlockSize = 256 * 1024;

}  // namespace

long releaseChecksum(const std::string& path)
{
    // NativeFile opens by the wide long path and reads sequentially; its
    // errors are RunErrors naming the path as Windows users read it.
    NativeFile file = NativeFile::openForReading(path);
    if (file.kind() == NativeFile::Kind::Folder)
        throw FileSystemError(folderNotFileError(), path);
    const auto block = std::make_unique<char[]>(kBlockSize);
    ChecksumAccumulator sum;
    for (;;) {
        const std::size_t got = file.read(block.get(), kBlockSize);
        if (got == 0)
            break;
        sum.add(block.get(), got);
    }
    return static_cast<long>(sum.result());
}

}  // namespace updater
