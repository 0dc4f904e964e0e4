#pragma once

#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace updater {

// Reads from `fd` into `buffer` until `size` bytes have come or the file has
// ended, going on after an interrupted or short read. Returns how many bytes
// were read (fewer than `size` only at the end of the file), or -1 with errno
// set when a read fails.
ssize_t readAll(int fd, void* buffer, std::size_t size);

// Writes all `size` bytes of `data` to `fd`, going on after an interrupted or
// short write. Returns true, or false with errno set when a write fails
// (ENOSPC for a full disk; EIO for a write that takes nothing).
bool writeAll(int fd, const void* data, std::size_t size);

// The rest of the file from `fd`, read with readAll(): all of it, or, once
// it holds more than `limit` bytes, the first `limit` + 1 of them, so that a
// caller tells a file that is too large without reading it whole. Nothing,
// with errno set, when a read fails.
std::optional<std::string> readRest(int fd, std::size_t limit);

// Owns one open file descriptor and closes it when destroyed. Used where a
// failure path must not leak the descriptor; close() reports the result for
// writes whose errors may only show at closing.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // readAll(), writeAll() and readRest() above on this descriptor.
    ssize_t readAll(void* buffer, std::size_t size) const { return updater::readAll(fd_, buffer, size); }
    bool writeAll(const void* data, std::size_t size) const { return updater::writeAll(fd_, data, size); }
    std::optional<std::string> readRest(std::size_t limit) const { return updater::readRest(fd_, limit); }

    // Closes the descriptor; returns close()'s result (0 when none was open).
    // errno holds the reason of a failure.
    int close() { return fd_ < 0 ? 0 : ::close(std::exchange(fd_, -1)); }

    // Gives the descriptor up to the caller, who closes it.
    int release() { return std::exchange(fd_, -1); }

private:
    void reset()
    {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

    int fd_ = -1;
};

}  // namespace updater
