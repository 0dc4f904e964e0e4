#pragma once

#include <memory>
#include <optional>
#include <string>

namespace updater {

class FolderLock;

// Makes the program folder safe to update before anything else touches it:
// takes the folder lock that keeps a second updater out, then undoes an
// apply that a kill, a crash or a power cut interrupted. The lock is held for
// as long as the guard lives.
class FolderGuard {
public:
    explicit FolderGuard(std::string programFolder);
    ~FolderGuard();

    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

    // What stops the program: the text of its error box (shown with the
    // application's title; the program then ends with status 1, having
    // shown no window and changed nothing but what the recovery put back).
    struct Refusal {
        std::string text;
        std::string detail;  // the cause behind it
    };

    // Takes the lock, then recovers. Returns the refusal, or nothing when
    // the update may go on.
    std::optional<Refusal> secure();

    // The progress line that tells what the recovery did; nothing when there
    // was nothing to recover.
    const std::optional<std::string>& recoveryLine() const { return recoveryLine_; }

private:
    std::string programFolder_;
    std::unique_ptr<FolderLock> lock_;
    std::optional<std::string> recoveryLine_;
};

}  // namespace updater
