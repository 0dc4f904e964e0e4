#pragma once

// Helpers shared by the fuzz targets. A failed check aborts, which libFuzzer
// reports as a finding with the input that caused it.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "input_stream.h"

namespace updater::fuzz {

// Stops the run with a message when a property does not hold.
[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    abort();
}

inline void check(bool holds, const std::string& what)
{
    if (!holds)
        fail(what);
}

// Takes bytes off the front of the fuzz input: small numbers to steer a
// target, then the rest as data.
class InputSplitter {
public:
    InputSplitter(const std::uint8_t* data, std::size_t size)
        : text_(reinterpret_cast<const char*>(data), size)
    {
    }

    std::uint8_t byte()
    {
        if (text_.empty())
            return 0;
        const auto value = static_cast<std::uint8_t>(text_.front());
        text_.remove_prefix(1);
        return value;
    }

    // The text up to the next `separator` (taken off), or all that is left.
    std::string_view upTo(char separator)
    {
        const std::size_t at = text_.find(separator);
        const std::string_view part = text_.substr(0, at);
        text_.remove_prefix(at == std::string_view::npos ? text_.size() : at + 1);
        return part;
    }

    std::string_view rest() const { return text_; }

private:
    std::string_view text_;
};

// A stream over bytes in memory that hands them out in pieces of varying
// size (1 to 256 bytes, following `steps`), so that readers meet every split.
class PiecewiseStream : public InputStream {
public:
    PiecewiseStream(std::string_view data, std::string_view steps) : data_(data), steps_(steps) {}

    std::size_t read(char* buffer, std::size_t size) override
    {
        std::size_t piece = steps_.empty() ? size : static_cast<unsigned char>(steps_[next_++ % steps_.size()]) + 1u;
        piece = std::min({piece, size, data_.size() - offset_});
        std::copy_n(data_.data() + offset_, piece, buffer);
        offset_ += piece;
        return piece;
    }

private:
    std::string_view data_;
    std::string_view steps_;
    std::size_t offset_ = 0;
    std::size_t next_ = 0;
};

// A folder of this process's own under the temporary folder (TMPDIR, which
// scripts/fuzz points into memory), made once and removed when the process
// ends normally.
inline const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "updater-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            fail("cannot make a scratch folder");
        static const std::string removeAtExit = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Replaces the file at `path` with `bytes`.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        fail("cannot write " + path.string());
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
        fail("cannot write " + path.string());
}

}  // namespace updater::fuzz
