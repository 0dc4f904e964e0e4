#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "native_file.h"
#include "win32_files.h"

namespace updater::win32 {

// Files whose content goes to disk on a thread of its own (FlushFileBuffers)
// while the caller goes on with the next one: Windows has no call that only
// starts the write-back. Nothing handed over is known to be on disk until
// wait() returns.
//
// A file stays open until it is flushed. Deleting or replacing it meanwhile
// would only mark it for deletion (its name stays, and so does its folder,
// until the handle goes), so whatever deletes, moves or replaces files asks
// release() first.
class BackgroundFlush {
public:
    // How a file is flushed; FlushFileBuffers unless a test says otherwise.
    using FlushFunction = BOOL (*)(HANDLE);

    explicit BackgroundFlush(FlushFunction flush = FlushFileBuffers);
    // Flushes what is still handed over, then ends the thread.
    ~BackgroundFlush();
    BackgroundFlush(const BackgroundFlush&) = delete;
    BackgroundFlush& operator=(const BackgroundFlush&) = delete;

    // Takes over an open handle with write access to the file at `path`:
    // flushes the file, then closes the handle.
    void add(Handle file, std::string path);

    // Returns once every file handed over so far is flushed and closed.
    // Throws FileSystemError for the first flush that failed since the last
    // wait; the files after it were flushed all the same.
    void wait();

    // Returns once no file at `path`, or below it when it is a folder, is
    // held any more (names compared without regard to case). A failed flush
    // is kept for wait().
    void release(const std::string& path);

private:
    struct Entry {
        Handle file;
        std::string path;  // as given, to name the file in an error
        std::string key;   // pathKey(path)
    };

    void work();
    // Whether a file at or below the path of `rootKey` (a pathKey) is held.
    bool holds(const std::string& rootKey) const;

    FlushFunction flush_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> queue_;
    std::optional<std::string> flushing_;  // the key of the file on the thread
    bool quit_ = false;
    std::optional<std::pair<SystemError, std::string>> failure_;
    std::thread worker_;
};

// The one the Win32 file layer uses: its unpacked files go through it, the
// flush of the file system before the journal goes waits for it, and its
// deletions and moves release what they touch.
BackgroundFlush& backgroundFlush();

}  // namespace updater::win32
