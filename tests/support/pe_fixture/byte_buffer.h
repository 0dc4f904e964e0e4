#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace updater::test {

// A growing little-endian byte image: appends fields at its end and patches
// fields already written.
class ByteBuffer {
public:
    const std::vector<unsigned char>& bytes() const { return bytes_; }
    std::vector<unsigned char> take() { return std::move(bytes_); }
    std::size_t size() const { return bytes_.size(); }

    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u16(std::uint16_t value) { appendLittleEndian(value, 2); }
    void u32(std::uint32_t value) { appendLittleEndian(value, 4); }
    void u64(std::uint64_t value) { appendLittleEndian(value, 8); }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void append(const std::vector<unsigned char>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    void text(const std::string& ascii) { bytes_.insert(bytes_.end(), ascii.begin(), ascii.end()); }

    // UTF-16LE of an ASCII text, with a terminating zero when asked.
    void utf16(const std::string& ascii, bool terminated)
    {
        for (char c : ascii)
            u16(static_cast<unsigned char>(c));
        if (terminated)
            u16(0);
    }

    // Zero bytes up to the next multiple of `alignment`.
    void alignTo(std::size_t alignment) { zeros((alignment - bytes_.size() % alignment) % alignment); }

    void put16(std::size_t at, std::uint16_t value) { putLittleEndian(at, value, 2); }
    void put32(std::size_t at, std::uint32_t value) { putLittleEndian(at, value, 4); }

private:
    void appendLittleEndian(std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes_.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }

    void putLittleEndian(std::size_t at, std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes_.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(value >> (8 * i));
    }

    std::vector<unsigned char> bytes_;
};

// Rounds `value` up to a multiple of `alignment`.
constexpr std::size_t alignUp(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace updater::test
