#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace updater {

// The updater's own small records in the program folder (the journal of an
// apply), each replaced as a whole so that a crash or a power cut leaves the
// old content or the new one, never a mix; and the flush that puts a run's
// work on disk before it is reported done. Paths are absolute and exact.
class DurableFiles {
public:
    virtual ~DurableFiles() = default;

    // The file's whole content, or nothing when it does not exist. Throws
    // RunError when it cannot be read or holds more than `limit` bytes.
    virtual std::optional<std::string> read(const std::string& path, std::size_t limit) const = 0;

    // Replaces the file's content in one step: a temporary file beside it is
    // written and flushed, renamed into place, and the folder flushed.
    // Throws RunError; the file then keeps its earlier content.
    virtual void write(const std::string& path, const std::string& content) = 0;

    // Removes the file, when it exists, and flushes its folder. Throws
    // RunError.
    virtual void remove(const std::string& path) = 0;

    // Puts on disk everything written so far to the file system that holds
    // `folder`: file data and folder entries alike. Throws RunError when the
    // system reports that something could not be written.
    virtual void flushFileSystem(const std::string& folder) = 0;
};

}  // namespace updater
