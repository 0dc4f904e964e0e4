/*
 * Reads lines from a stream through a growing buffer whose unread bytes lie between begin_ and
 * end_. Both atEndOfLine and readLine call fill when they need more, and readLine moves begin_
 * past the line it returns. The caller asks atEndOfLine before each line, because readLine returns
 * an empty string both for an empty line and at the end of the file.
 */
#include "manifest_reader.h"

#include "run_error.h"

namespace updater {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Positions beyond 32767 characters overflow anyway; a line this long can only
// be damage, and it must not take the memory with it.
constexpr std::size_t kLongestLine = 1 << 20;

}  // namespace

ManifestReader::ManifestReader(std::unique_ptr<InputStream> stream)
    : stream_(std::move(stream)), buffer_(kChunk)
{
}

bool ManifestReader::fill()
{
    if (ended_ || !stream_)
        return false;
    // Moving the unread bytes to the front frees the space behind them, but shifts every index
    // into the buffer, so a caller must recompute its own after fill.
    if (begin_ > 0) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= begin_;
        begin_ = 0;
    }
    // Still full after the move means one unfinished line occupies the whole buffer. Without
    // growing, the read would ask for 0 bytes and its result of 0 would pass for the end of the
    // file.
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    const std::size_t got = stream_->read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0)
        ended_ = true;
    end_ += got;
    return got > 0;
}

bool ManifestReader::atEndOfLine()
{
    if (begin_ == end_ && !fill())
        return true;
    return buffer_[begin_] == '\r' || buffer_[begin_] == '\n';
}

std::string ManifestReader::readLine()
{
    std::size_t scanned = begin_;
    for (;;) {
        for (; scanned < end_; ++scanned) {
            if (buffer_[scanned] == '\n') {
                std::size_t lineEnd = scanned;
                if (lineEnd > begin_ && buffer_[lineEnd - 1] == '\r')
                    --lineEnd;
                std::string line(buffer_.data() + begin_, lineEnd - begin_);
                begin_ = scanned + 1;
                return line;
            }
        }
        // Tested only when the buffered bytes hold no line feed, before more are fetched, so
        // damaged input cannot keep doubling the buffer.
        if (end_ - begin_ > kLongestLine)
            throw RunError(ErrorNumber::Overflow, "wiersz manifestu jest zbyt długi");
        // Kept relative to begin_, so the scan resumes after the bytes already searched even
        // though fill moves them.
        const std::size_t offset = scanned - begin_;
        if (!fill())
            break;
        scanned = begin_ + offset;
    }
    // The last line of a file without a final line break.
    std::string line(buffer_.data() + begin_, end_ - begin_);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    begin_ = end_;
    return line;
}

// Setting ended_ and emptying the range makes atEndOfLine return true from here on, which ends a
// caller's loop.
void ManifestReader::close() { stream_.reset(); ended_ = true; begin_ = end_ = 0; }

}  // namespace updater
