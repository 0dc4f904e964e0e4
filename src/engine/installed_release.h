#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "durable_files.h"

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

// The record of the highest release sequence installed in one program folder,
// kept in kInstalledReleaseFileName there through the updater's durable
// records (replaced as a whole, on disk before a write returns).
class InstalledReleaseRecord {
public:
    // `programFolder`: the folder's real path, without a trailing "/".
    InstalledReleaseRecord(DurableFiles& files, const std::string& programFolder);

    // The sequence recorded; nothing when no signed release has been
    // installed yet (no file). Throws ReleaseRefusal (StateUnreadable) when
    // the file holds anything but a record, RunError when it cannot be read
    // (no regular file, a link, larger than a record can be).
    std::optional<std::uint64_t> highestInstalled() const;

    // Records `sequence`, durably. Assumes it is not below the one recorded
    // (the check refuses such a release) and one writer at a time (the
    // updater's lock on the folder). Throws RunError; the earlier record then
    // stays.
    void recordInstalled(std::uint64_t sequence);

    // The file's full path.
    const std::string& path() const { return path_; }

private:
    DurableFiles& files_;
    std::string path_;
};

}  // namespace updater
