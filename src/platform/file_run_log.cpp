#include "file_run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_times.h"

namespace updater {
FileRunLog::FileRunLog(const std::string& path, Mask mask, std::uint64_t rotateAt,
                       std::function<std::time_t()> clock)
    : mask_(std::move(mask)), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return std::time(nullptr); };
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) >= rotateAt)
        rename(path.c_str(), (path + ".1").c_str());
    // Never through a link: the log is written where the updater lies.
    fd_ = FileDescriptor(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644));
}

void FileRunLog::note(const std::string& line)
{
    if (!fd_.valid())
        return;
    std::string text = formatLocalTime(clock_()) + " " + (mask_ ? mask_(line) : line);
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';  // one entry, one line
    text += '\n';
    // One write per line: O_APPEND keeps lines whole.
    if (!fd_.writeAll(text.data(), text.size()))
        fd_.close();  // a full disk or a lost file: the log is given up
}

}  // namespace updater
