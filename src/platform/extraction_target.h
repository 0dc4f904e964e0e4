#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "native_file.h"
#include "zip_archive.h"

namespace updater::ziplib {

// A write that found the disk full; the extractor adds the sizes.
struct DiskFull {
    SystemError error;
};

// Where the zip extractor puts the one member it unpacks: the target folder,
// a temporary file in it, the member's sub-folders and the rename into place.
// Nothing is ever written outside the target folder: no link, junction or
// other reparse point is followed. Every failure throws Failure (zip_archive.h);
// a write that finds the disk full throws DiskFull. One implementation for
// each system (posix/ and win32/extraction_target.cpp).
class ExtractionTarget {
public:
    // Opens the target folder, which must exist (its path found on disk
    // already). Throws Failure (WriteFailed) when it cannot be opened.
    explicit ExtractionTarget(const std::string& folder);
    // Removes the temporary file unless it was renamed into place.
    ~ExtractionTarget();
    ExtractionTarget(const ExtractionTarget&) = delete;
    ExtractionTarget& operator=(const ExtractionTarget&) = delete;

    // Makes the temporary file in the target folder. Throws Failure
    // (WriteFailed).
    void createStagedFile();

    // Appends data to the temporary file. Throws DiskFull or Failure
    // (WriteFailed).
    void write(const char* data, std::size_t size);

    // Goes down into the sub-folder `name` of the folder reached so far (the
    // target folder at first), found without regard to case and made when
    // missing. Throws Failure: UnsafeName for a symbolic link or another
    // reparse point, WriteFailed when it cannot be made or opened.
    void enterSubFolder(const std::string& name);

    // Closes the temporary file, gives it the modification time (a DOS time
    // taken as local time by the zone's rules at its own date) and the
    // permission bits, and renames it into the folder reached so far under
    // the name of the entry that `name` matches without regard to case (else
    // `name`), replacing that file. Permission bits are POSIX's: the recorded
    // ones, else those of the file replaced, else rw-r--r--; Windows gives
    // the file its folder's default access instead. Throws DiskFull or
    // Failure (WriteFailed).
    void commit(const std::string& name, std::optional<std::uint32_t> permissions,
                std::optional<MemberTime> modified);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace updater::ziplib
