#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The file in the program folder that records the highest release sequence
// installed there, so that an older signed release is refused later. Its
// whole text is one line: "release-sequence 20261201120000\n".
inline constexpr std::string_view kInstalledReleaseFileName = "updater.state";

// The file's text for `sequence`.
std::string installedReleaseText(std::uint64_t sequence);

// The sequence in a text of exactly the form installedReleaseText writes;
// nothing for any other text. Pure; never throws.
std::optional<std::uint64_t> parseInstalledReleaseText(std::string_view text);

// Where the run keeps the highest release sequence installed in its program
// folder. The platform keeps it in kInstalledReleaseFileName.
class InstalledReleaseRecord {
public:
    virtual ~InstalledReleaseRecord() = default;

    // The highest sequence recorded; nothing when none has been. Throws
    // ReleaseRefusal (StateUnreadable) when the record is damaged, RunError
    // when it cannot be read.
    virtual std::optional<std::uint64_t> highestInstalled() const = 0;

    // Records `sequence` durably (on disk when this returns). Throws RunError.
    virtual void recordInstalled(std::uint64_t sequence) = 0;
};

}  // namespace updater
