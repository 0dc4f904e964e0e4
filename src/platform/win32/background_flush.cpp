#include "background_flush.h"

namespace updater::win32 {

BackgroundFlush::BackgroundFlush(FlushFunction flush) : flush_(flush) {}

BackgroundFlush::~BackgroundFlush()
{
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void BackgroundFlush::add(Handle file, std::string path)
{
    std::string key = pathKey(path);
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(Entry{std::move(file), std::move(path), std::move(key)});
        // The thread starts with the first file: a program that never
        // unpacks one never has it.
        if (!worker_.joinable())
            worker_ = std::thread([this] { work(); });
    }
    changed_.notify_all();
}

void BackgroundFlush::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !flushing_; });
    if (std::optional<std::pair<SystemError, std::string>> failure = std::exchange(failure_, std::nullopt))
        throw FileSystemError(failure->first, failure->second);
}

void BackgroundFlush::release(const std::string& path)
{
    std::unique_lock lock(mutex_);
    if (queue_.empty() && !flushing_)
        return;
    const std::string rootKey = pathKey(path);
    changed_.wait(lock, [this, &rootKey] { return !holds(rootKey); });
}

bool BackgroundFlush::holds(const std::string& rootKey) const
{
    if (flushing_ && isAtOrBelow(*flushing_, rootKey))
        return true;
    for (const Entry& entry : queue_)
        if (isAtOrBelow(entry.key, rootKey))
            return true;
    return false;
}

void BackgroundFlush::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty())
            return;  // quit_, and nothing is left to flush
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        flushing_ = entry.key;
        lock.unlock();
        std::optional<SystemError> error;
        if (!flush_(entry.file.get()) || !entry.file.close())
            error = SystemError{GetLastError()};
        lock.lock();
        flushing_.reset();
        if (error && !failure_)
            failure_.emplace(*error, std::move(entry.path));
        changed_.notify_all();
    }
}

BackgroundFlush& backgroundFlush()
{
    // Never destroyed: a join while the program exits could wait on the
    // loader lock, and what nobody waited for needs no flush of ours (the
    // system writes it back anyway).
    static BackgroundFlush& flush = *new BackgroundFlush;
    return flush;
}

}  // namespace updater::win32
