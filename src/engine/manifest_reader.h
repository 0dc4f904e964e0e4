#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input_stream.h"

namespace updater {

// Reads the manifest line by line. A line ends with CR LF or a lone LF.
class ManifestReader {
public:
    explicit ManifestReader(std::unique_ptr<InputStream> stream);

    // True when the next character is a line break (the line to come is
    // empty) or the file has ended: reading stops there.
    bool atEndOfLine();

    // The next line, without its line break, as the file's bytes. Throws
    // RunError(Overflow) for a line longer than any manifest could hold.
    std::string readLine();

    // Closes the file; reading ends.
    void close();

private:
    bool fill();

    std::unique_ptr<InputStream> stream_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

}  // namespace updater
