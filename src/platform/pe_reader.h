#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "native_file.h"
#include "run_error.h"

namespace updater {

// Bounded random-access reads from one file whose contents cannot be trusted,
// such as a PE image with offsets taken from the image itself. Every read is
// checked against the file's size, taken once when the file is opened; nothing
// outside the file is ever read, and the file is never loaded whole.
class PeReader {
public:
    // Opens the file for reading. Throws RunError (fileError) when it cannot
    // be opened or examined, or is a folder or another non-regular file.
    explicit PeReader(const std::string& path)
        : file_(NativeFile::openForReading(path))
    {
        const NativeFile::Kind kind = file_.kind();
        if (kind != NativeFile::Kind::RegularFile)
            throw systemFileError(kind == NativeFile::Kind::Folder ? folderNotFileError() : notRegularFileError(),
                                  path);
        size_ = file_.size();
    }

    PeReader(const PeReader&) = delete;
    PeReader& operator=(const PeReader&) = delete;

    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }

    // Fills `out` with the `count` bytes at `offset`. False when that range
    // does not lie wholly inside the file (or the file has shrunk since it was
    // opened). Throws RunError (fileError) when the system fails to read.
    bool read(std::uint64_t offset, void* out, std::size_t count) const
    {
        if (offset > size_ || count > size_ - offset)
            return false;
        return file_.readAt(offset, out, count);
    }

private:
    NativeFile file_;
    std::uint64_t size_ = 0;
};

namespace pe {

// The little-endian 16-bit field at `at`; the caller guarantees two bytes.
inline std::uint16_t le16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// The little-endian 32-bit field at `at`; the caller guarantees four bytes.
inline std::uint32_t le32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
        | (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

}  // namespace pe
}  // namespace updater
