#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace updater {

// A file whose download may keep what arrived when the network breaks it,
// and continue from there at a later attempt.
struct ResumableFile {
    std::string remoteFile;        // as download() names it ("qv_1/klient.exe.zip")
    std::int64_t statedSize = -1;  // a signed release's size for it; -1: unsigned
    std::string statedSha256;      // and its SHA-256 (64 lower-case hex digits); "": unsigned
};

// The part of the transfer control that the update run drives.
class TransferControl {
public:
    virtual ~TransferControl() = default;

    // Starts listing a remote folder ("qv_1/": below the login folder, "/"
    // between folders) and returns at once. Throws RunError
    // (ServerUnreachable when the server cannot be reached).
    virtual void list(const std::string& remoteFolder) = 0;

    // Starts fetching one remote file (as list() names folders) into
    // `localFile`, a path as it stands on disk whose folder exists, and
    // returns at once. A download that fails stores nothing. Throws as list().
    virtual void download(const std::string& remoteFile, const std::string& localFile) = 0;

    // Stops the running request; harmless when idle.
    virtual void cancel() = 0;

    // True from list() or download() until the request has fully ended.
    virtual bool stillExecuting() const = 0;

    // The most bytes the next download may store (-1: no cap); it applies to that
    // download only. One that would store more ends in failure, storing nothing.
    virtual void setDownloadLimit(std::int64_t maxBytes) = 0;

    // Whether the last request ended because its file outgrew that cap.
    virtual bool endedOverLimit() const = 0;

    // From now on a download of one of `files` that the network breaks (a
    // dropped connection, a cut, a cancel) keeps what arrived in
    // `partFolder`, a folder of the program's own, and is continued from
    // there (within the run, a few times; or by a later run) as long as the
    // server's file is provably the same; a download of any other file
    // stores nothing unless whole, as before. Parts of other files, and
    // parts a week old, are deleted now. Never throws.
    virtual void keepPartsIn(const std::string& partFolder, const std::vector<ResumableFile>& files) = 0;
};

}  // namespace updater
