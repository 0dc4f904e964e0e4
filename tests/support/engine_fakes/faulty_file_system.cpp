/*
 * Wraps the real file layer so that a test can make single operations fail or stop the program
 * between two changes. Each call that changes the disk first goes through change(), which numbers
 * and records it or throws Killed, then through maybeFail(), and only then reaches the real
 * object. Queries skip change(), so they never shift the numbering that killBeforeChange() counts
 * by.
 */
#include "faulty_file_system.h"

#include "run_error.h"
#include "run_paths.h"

namespace updater::testing {

void FaultyFileSystem::failNext(Operation operation, const std::string& pathEnd, int times)
{
    // Repeated calls for the same operation and ending add up.
    failures_[{operation, pathEnd}] += times;
}

void FaultyFileSystem::maybeFail(Operation operation, const std::string& path) const
{
    for (auto& [key, remaining] : failures_) {
        const std::string& end = key.second;
        // Only the end of the path is compared: "a.dll" also matches "/prog/data.dll", whereas
        // "/a.dll" matches just the file of that name.
        if (key.first != operation || remaining <= 0 || path.size() < end.size()
            || path.compare(path.size() - end.size(), end.size(), end) != 0)
            continue;
        // Used up before the throw, so a retry meets one failure fewer; at 0 the entry stays in
        // the map but no longer matches.
        --remaining;
        // Named as the file layer's own errors name it.
        throw RunError(ErrorNumber::AccessDenied, shownPath(path) + " (injected)");
    }
}

void FaultyFileSystem::change(const std::string& what)
{
    // The size plus one is the number of the change about to be made: with killAt_ at 3, two
    // changes are recorded and the third throws. It is not recorded, so later changes throw as
    // well until the stop is cleared or set anew.
    if (killAt_ > 0 && static_cast<int>(changes_.size()) + 1 == killAt_)
        throw Killed{};
    changes_.push_back(what);
}

bool FaultyFileSystem::exists(const std::string& path) const
{
    maybeFail(Operation::Exists, path);
    return facts_.exists(path);
}

bool FaultyFileSystem::existsAsSpelt(const std::string& path) const
{
    maybeFail(Operation::Exists, path);
    return facts_.existsAsSpelt(path);
}

bool FaultyFileSystem::hasAnyFile(const std::string& folder) const
{
    maybeFail(Operation::Exists, folder);
    return facts_.hasAnyFile(folder);
}

void FaultyFileSystem::makeFolder(const std::string& path)
{
    // Recorded before the injected failure, so a change that fails still appears in changes() and
    // takes a number.
    change("mkdir " + path);
    maybeFail(Operation::MakeFolder, path);
    actions_.makeFolder(path);
}

void FaultyFileSystem::keepReplacing(const std::string& source, const std::string& destination)
{
    change("keep " + source + " -> " + destination);
    maybeFail(Operation::Copy, destination);
    actions_.keepReplacing(source, destination);
}

void FaultyFileSystem::moveNoReplace(const std::string& source, const std::string& destination)
{
    change("move " + source + " -> " + destination);
    maybeFail(Operation::Move, source);
    actions_.moveNoReplace(source, destination);
}

void FaultyFileSystem::moveNoReplaceAsSpelt(const std::string& source, const std::string& destination)
{
    // Logged and failed just like moveNoReplace(), so changes() does not show which of the two was
    // called.
    change("move " + source + " -> " + destination);
    maybeFail(Operation::Move, source);
    actions_.moveNoReplaceAsSpelt(source, destination);
}

void FaultyFileSystem::deleteFile(const std::string& path)
{
    change("delete " + path);
    maybeFail(Operation::Delete, path);
    actions_.deleteFile(path);
}

void FaultyFileSystem::deleteAllFiles(const std::string& folder)
{
    change("delete all in " + folder);
    maybeFail(Operation::Delete, folder);
    actions_.deleteAllFiles(folder);
}

void FaultyFileSystem::write(const std::string& path, const std::string& content)
{
    change("write " + path);
    maybeFail(Operation::Record, path);
    durable_.write(path, content);
}

void FaultyFileSystem::remove(const std::string& path)
{
    // "remove" marks a record file, whereas deleteFile() logs "delete", which keeps the two apart
    // in changes().
    change("remove " + path);
    maybeFail(Operation::Record, path);
    durable_.remove(path);
}

void FaultyFileSystem::flushFileSystem(const std::string& folder)
{
    // As a flush takes its own number, a test can stop the program after a write but before its
    // flush.
    change("flush " + folder);
    maybeFail(Operation::Flush, folder);
    durable_.flushFileSystem(folder);
}

}  // namespace updater::testing
