#pragma once

#include <map>
#include <string>
#include <vector>

#include "durable_files.h"
#include "file_actions.h"
#include "file_facts.h"

namespace updater::testing {

// Thrown by FaultyFileSystem where a test stops the program as a kill would:
// no error regime or handler sees it, and the disk stays as it is.
struct Killed {};

// Passes every call to a real file system, except that chosen operations on
// chosen paths fail a given number of times, as a file held open by another
// program or a full disk would make them fail, and that the program can be
// stopped before any chosen change to the disk.
class FaultyFileSystem : public FileFacts, public FileActions, public DurableFiles {
public:
    enum class Operation { Copy, Move, Delete, MakeFolder, Exists, Record, Flush };

    FaultyFileSystem(FileFacts& facts, FileActions& actions, DurableFiles& durable)
        : facts_(facts), actions_(actions), durable_(durable)
    {
    }

    // The next `times` calls of `operation` whose path ends with `pathEnd` fail
    // with RunError(AccessDenied). A copy is matched by its destination, a
    // move by its source; Exists and Delete cover the whole folder's test and
    // delete too, matched by the folder; Record covers writing and removing
    // a record file.
    void failNext(Operation operation, const std::string& pathEnd, int times = 1);

    // Forgets the failures and the stop still pending.
    void clearFaults()
    {
        failures_.clear();
        killAt_ = 0;
    }

    // Throws Killed instead of making the `change`-th change to the disk
    // (counting from 1 from now on); 0 stops nothing. A change is any call
    // that writes: a folder made, a file kept, moved or deleted, a record
    // written or removed, a flush.
    void killBeforeChange(int change) { killAt_ = change; changes_.clear(); }

    // The changes made since the last killBeforeChange (or since the start),
    // one line each ("move <from> -> <to>"), in order.
    const std::vector<std::string>& changes() const { return changes_; }

    std::string resolve(const std::string& path) const override { return facts_.resolve(path); }
    bool exists(const std::string& path) const override;
    bool existsAsSpelt(const std::string& path) const override;
    bool hasAnyFile(const std::string& folder) const override;
    std::string versionText(const std::string& path) const override { return facts_.versionText(path); }
    std::string modificationTime(const std::string& path) const override { return facts_.modificationTime(path); }
    std::unique_ptr<InputStream> openForReading(const std::string& path) const override
    {
        return facts_.openForReading(path);
    }

    void makeFolder(const std::string& path) override;
    void keepReplacing(const std::string& source, const std::string& destination) override;
    void moveNoReplace(const std::string& source, const std::string& destination) override;
    void moveNoReplaceAsSpelt(const std::string& source, const std::string& destination) override;
    void deleteFile(const std::string& path) override;
    void deleteAllFiles(const std::string& folder) override;

    std::optional<std::string> read(const std::string& path, std::size_t limit) const override
    {
        return durable_.read(path, limit);
    }
    void write(const std::string& path, const std::string& content) override;
    void remove(const std::string& path) override;
    void flushFileSystem(const std::string& folder) override;

private:
    void maybeFail(Operation operation, const std::string& path) const;
    // Counts a change about to be made; throws Killed where the test said.
    void change(const std::string& what);

    FileFacts& facts_;
    FileActions& actions_;
    DurableFiles& durable_;
    mutable std::map<std::pair<Operation, std::string>, int> failures_;
    int killAt_ = 0;
    std::vector<std::string> changes_;
};

}  // namespace updater::testing
