#include "faulty_file_system.h"

#include "run_error.h"

namespace updater::testing {

void FaultyFileSystem::failNext(Operation operation, const std::string& pathEnd, int times)
{
    failures_[{operation, pathEnd}] += times;
}

void FaultyFileSystem::maybeFail(Operation operation, const std::string& path) const
{
    for (auto& [key, remaining] : failures_) {
        const std::string& end = key.second;
        if (key.first != operation || remaining <= 0 || path.size() < end.size()
            || path.compare(path.size() - end.size(), end.size(), end) != 0)
            continue;
        --remaining;
        throw RunError(ErrorNumber::AccessDenied, path + " (injected)");
    }
}

bool FaultyFileSystem::exists(const std::string& pathOrPattern) const
{
    maybeFail(Operation::Exists, pathOrPattern);
    return facts_.exists(pathOrPattern);
}

void FaultyFileSystem::makeFolder(const std::string& path)
{
    maybeFail(Operation::MakeFolder, path);
    actions_.makeFolder(path);
}

void FaultyFileSystem::copyReplacing(const std::string& source, const std::string& destination)
{
    maybeFail(Operation::Copy, destination);
    actions_.copyReplacing(source, destination);
}

void FaultyFileSystem::keepReplacing(const std::string& source, const std::string& destination)
{
    maybeFail(Operation::Copy, destination);
    actions_.keepReplacing(source, destination);
}

void FaultyFileSystem::moveNoReplace(const std::string& source, const std::string& destination)
{
    maybeFail(Operation::Move, source);
    actions_.moveNoReplace(source, destination);
}

void FaultyFileSystem::deleteMatching(const std::string& pathOrPattern)
{
    maybeFail(Operation::Delete, pathOrPattern);
    actions_.deleteMatching(pathOrPattern);
}

}  // namespace updater::testing
