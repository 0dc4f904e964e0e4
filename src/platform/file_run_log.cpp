#include "file_run_log.h"

#include "file_times.h"

namespace updater {
FileRunLog::FileRunLog(const std::string& path, Mask mask, std::uint64_t rotateAt,
                       std::function<std::time_t()> clock)
    : mask_(std::move(mask)), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return std::time(nullptr); };
    if (const std::optional<std::uint64_t> size = regularFileSize(path); size && *size >= rotateAt)
        renameReplacing(path, path + ".1");
    // Never through a link: the log is written where the updater lies.
    try {
        file_ = NativeFile::openForAppend(path);
    } catch (const RunError&) {
        // No log: the update goes on without it.
    }
}

void FileRunLog::note(const std::string& line)
{
    if (!file_.isOpen())
        return;
    std::string text = formatLocalTime(clock_()) + " " + (mask_ ? mask_(line) : line);
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';  // one entry, one line
    text += '\n';
    // One write per line: appending keeps lines whole.
    try {
        file_.write(text.data(), text.size());
    } catch (const RunError&) {
        // A full disk or a lost file: the log is given up.
        file_ = NativeFile();
    }
}

}  // namespace updater
