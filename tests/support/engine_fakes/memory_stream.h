#pragma once

#include <string>

#include "input_stream.h"

namespace updater::testing {

// Serves a fixed text in reads of at most `maxRead` bytes, so callers are
// exercised with short reads too.
class MemoryStream : public InputStream {
public:
    explicit MemoryStream(std::string data, std::size_t maxRead = std::string::npos);
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::string data_;
    std::size_t maxRead_;
    std::size_t offset_ = 0;
};

}  // namespace updater::testing
