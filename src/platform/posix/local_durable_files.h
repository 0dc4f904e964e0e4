#pragma once

#include "durable_files.h"

namespace updater {

// The updater's own records on a POSIX file system: a replaced file is
// written to a temporary file in its folder, flushed (fsync), renamed into
// place and the folder flushed; the whole file system is flushed with
// syncfs. Symbolic links are never followed at the record's own name.
class LocalDurableFiles : public DurableFiles {
public:
    std::optional<std::string> read(const std::string& path, std::size_t limit) const override;
    void write(const std::string& path, const std::string& content) override;
    void remove(const std::string& path) override;
    void flushFileSystem(const std::string& folder) override;
};

}  // namespace updater
