#pragma once

#include <cstdint>
#include <string>

namespace updater {

// The unzip library as the run calls it: two settings, then the extraction.
class Unzipper {
public:
    virtual ~Unzipper() = default;

    virtual void setArchiveName(const std::string& archivePath) = 0;
    // The target folder, with its trailing separator.
    virtual void setExtractTo(const std::string& folder) = 0;
    // Returns 1 exactly when the archive's one member has been written into the
    // target folder under its own name; any other value is a failure.
    virtual std::int32_t extract() = 0;
    // The member's name as the archive records it ("/" between folders), after
    // an extraction that returned 1; empty otherwise.
    virtual std::string memberName() const = 0;
    // Why the last extraction failed, in words for the user (the library's
    // own text where it gave one); empty after a success.
    virtual std::string lastError() const = 0;
};

}  // namespace updater
