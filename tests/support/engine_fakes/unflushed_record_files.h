#pragma once

#include "durable_files.h"

namespace updater::testing {

// Record files on the real disk, replaced as a whole (a temporary file
// renamed into place) but never flushed: for tests that stop and restart a
// run hundreds of times, where only the order of the changes matters and a
// wait for the disk at every step would only cost time.
class UnflushedRecordFiles : public DurableFiles {
public:
    std::optional<std::string> read(const std::string& path, std::size_t limit) const override;
    void write(const std::string& path, const std::string& content) override;
    void remove(const std::string& path) override;
    void flushFileSystem(const std::string&) override {}
};

}  // namespace updater::testing
