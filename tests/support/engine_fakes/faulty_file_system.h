#pragma once

#include <map>
#include <string>

#include "file_actions.h"
#include "file_facts.h"

namespace updater::testing {

// Passes every call to a real file system, except that chosen operations on
// chosen paths fail a given number of times, as a file held open by another
// program or a full disk would make them fail.
class FaultyFileSystem : public FileFacts, public FileActions {
public:
    enum class Operation { Copy, Move, Delete, MakeFolder, Exists };

    FaultyFileSystem(FileFacts& facts, FileActions& actions) : facts_(facts), actions_(actions) {}

    // The next `times` calls of `operation` whose path ends with `pathEnd` fail
    // with RunError(AccessDenied). A copy (either kind) is matched by its
    // destination, a move by its source.
    void failNext(Operation operation, const std::string& pathEnd, int times = 1);

    std::string resolve(const std::string& path) const override { return facts_.resolve(path); }
    bool exists(const std::string& pathOrPattern) const override;
    std::string versionText(const std::string& path) const override { return facts_.versionText(path); }
    std::string modificationTime(const std::string& path) const override { return facts_.modificationTime(path); }
    std::unique_ptr<InputStream> openForReading(const std::string& path) const override
    {
        return facts_.openForReading(path);
    }

    void makeFolder(const std::string& path) override;
    void copyReplacing(const std::string& source, const std::string& destination) override;
    void keepReplacing(const std::string& source, const std::string& destination) override;
    void moveNoReplace(const std::string& source, const std::string& destination) override;
    void deleteMatching(const std::string& pathOrPattern) override;

private:
    void maybeFail(Operation operation, const std::string& path) const;

    FileFacts& facts_;
    FileActions& actions_;
    mutable std::map<std::pair<Operation, std::string>, int> failures_;
};

}  // namespace updater::testing
