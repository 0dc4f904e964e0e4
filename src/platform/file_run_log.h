#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "native_file.h"
#include "run_log.h"

namespace updater {

// The log file of a program folder (updater.log): each line is appended with
// its local time ("2026-12-16 20:31:05 "). A file that has reached the size
// limit when the log opens is renamed to updater.log.1 (replacing the older
// one) and a new one begun, so the log takes at most about twice the limit.
// A log that cannot be opened or written is given up silently: the update
// goes on without it. Every line passes `mask` first (the one that takes the
// password out of a text), whatever it holds.
class FileRunLog : public RunLog {
public:
    static constexpr std::uint64_t kRotateAt = 1024 * 1024;
    using Mask = std::function<std::string(std::string)>;

    // `clock` gives the time of each line (the system's, by default).
    FileRunLog(const std::string& path, Mask mask, std::uint64_t rotateAt = kRotateAt,
               std::function<std::time_t()> clock = {});

    void note(const std::string& line) override;

    // Whether the log could be opened and every line so far was written.
    bool working() const { return file_.isOpen(); }

private:
    NativeFile file_;
    Mask mask_;
    std::function<std::time_t()> clock_;
};

}  // namespace updater
