// Reading and writing a whole buffer through a file descriptor: short reads
// and writes, interruptions by signals, the end of a file, and failures.
#include "file_descriptor.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "random_bytes.h"
#include "temp_folder.h"

namespace updater {
namespace {

// Both ends of a pipe.
struct Pipe {
    Pipe()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
        reader = FileDescriptor(fds[0]);
        writer = FileDescriptor(fds[1]);
    }
    FileDescriptor reader;
    FileDescriptor writer;
};

// Set when SIGUSR1 has been handled; lock-free, so the handler may set it.
std::atomic<bool> signalHandled = false;

void noteSignal(int)
{
    signalHandled = true;
}

// While it lives, SIGUSR1 interrupts a blocked read or write (no
// SA_RESTART), as any signal the program handles may.
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        struct sigaction action {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &previous_);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction previous_ {};
};

// Whether /proc tells which system call a thread sleeps in.
bool kernelShowsSystemCalls()
{
    std::ifstream in("/proc/self/syscall");
    std::string line;
    return static_cast<bool>(std::getline(in, line)) && !line.empty();
}

// A thread that reads or writes through a pipe while the test watches it.
class Worker {
public:
    explicit Worker(std::function<void()> work)
        : thread_([this, work = std::move(work)] {
              tid_ = gettid();
              work();
          })
    {
    }
    ~Worker() { thread_.join(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Waits until the thread sleeps in the system call `number` (SYS_read,
    // SYS_write), as the kernel tells in /proc; false after ten seconds.
    bool waitUntilBlockedIn(long number) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (tid_ == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        const std::string path = "/proc/self/task/" + std::to_string(tid_) + "/syscall";
        const std::string prefix = std::to_string(number) + " ";
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(path);
            std::string line;
            if (std::getline(in, line) && line.starts_with(prefix))
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    // Interrupts the system call the thread sleeps in, once the call is
    // found there; returns once the handler has run, so that the call has
    // ended with EINTR.
    bool interrupt(long number)
    {
        if (!waitUntilBlockedIn(number))
            return false;
        signalHandled = false;
        pthread_kill(thread_.native_handle(), SIGUSR1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!signalHandled && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return signalHandled;
    }

private:
    std::atomic<pid_t> tid_ = 0;
    std::thread thread_;
};

// The data comes in two pieces, and a signal interrupts the wait for the
// first: the read goes on until all has come.
TEST(FileDescriptor, AReadGoesOnAfterASignalAndAShortRead)
{
    if (!kernelShowsSystemCalls())
        GTEST_SKIP() << "/proc does not show a thread's system call here";
    const InterruptingSignal signal;
    Pipe pipe;
    char buffer[6] = {};
    ssize_t got = 0;
    int error = 0;
    bool interrupted = false;
    bool wentOnAfterThreeBytes = false;
    {
        Worker reader([&] {
            got = pipe.reader.readAll(buffer, sizeof buffer);
            error = errno;
        });
        interrupted = reader.interrupt(SYS_read) && reader.waitUntilBlockedIn(SYS_read);
        pipe.writer.writeAll("abc", 3);
        wentOnAfterThreeBytes = reader.waitUntilBlockedIn(SYS_read);
        pipe.writer.writeAll("def", 3);
        pipe.writer.close();  // whatever happened, the reader comes to an end
    }
    EXPECT_TRUE(interrupted) << "the read did not wait again after the signal";
    EXPECT_TRUE(wentOnAfterThreeBytes) << "the read did not wait for more after three bytes";
    ASSERT_EQ(got, 6) << std::strerror(error);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
}

// The pipe is full when the write begins, and a signal interrupts the wait
// for room; then the pipe takes the data a part at a time.
TEST(FileDescriptor, AWriteGoesOnAfterASignalAndShortWrites)
{
    if (!kernelShowsSystemCalls())
        GTEST_SKIP() << "/proc does not show a thread's system call here";
    const InterruptingSignal signal;
    Pipe pipe;
    std::string expected;
    fcntl(pipe.writer.get(), F_SETFL, O_NONBLOCK);
    for (const std::string piece(4096, 'f'); ::write(pipe.writer.get(), piece.data(), piece.size()) > 0;)
        expected += piece;
    fcntl(pipe.writer.get(), F_SETFL, 0);
    ASSERT_FALSE(expected.empty());
    const std::string data = test::randomBytes(256 * 1024 + 7, 3);
    expected += data;

    bool written = false;
    int error = 0;
    std::string received(expected.size() + 100, '\0');
    ssize_t got = 0;
    bool interrupted = false;
    {
        Worker writer([&] {
            written = pipe.writer.writeAll(data.data(), data.size());
            error = errno;
            pipe.writer.close();  // the end of the data
        });
        interrupted = writer.interrupt(SYS_write) && writer.waitUntilBlockedIn(SYS_write);
        // Whatever happened, the pipe is emptied, so that the writer ends.
        got = pipe.reader.readAll(received.data(), received.size());
    }
    EXPECT_TRUE(interrupted) << "the write did not wait again after the signal";
    EXPECT_TRUE(written) << std::strerror(error);
    ASSERT_EQ(got, static_cast<ssize_t>(expected.size())) << std::strerror(errno);
    received.resize(expected.size());
    EXPECT_TRUE(received == expected) << "the bytes differ";
}

TEST(FileDescriptor, ReadsLessThanAskedOnlyAtTheEndOfTheFile)
{
    Pipe pipe;
    ASSERT_TRUE(pipe.writer.writeAll("abcde", 5));
    pipe.writer.close();
    char buffer[100];

    EXPECT_EQ(pipe.reader.readAll(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(pipe.reader.readAll(buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_EQ(pipe.reader.readAll(buffer, sizeof buffer), 0);
}

struct FailureCase {
    const char* label;
    const char* path;  // nullptr: a descriptor that was closed
    int flags;
    int error;
};

// A failure comes back as such, with the system's reason in errno.
TEST(FileDescriptor, AFailedReadOrWriteSaysWhy)
{
    test::TempFolder folder;
    folder.write("plik.txt", "abc");
    const std::string file = folder.path("plik.txt");
    const FailureCase reads[] = {
        {"a closed descriptor", nullptr, O_RDONLY, EBADF},
        {"a file opened for writing only", file.c_str(), O_WRONLY, EBADF},
        {"a folder", folder.root().c_str(), O_RDONLY | O_DIRECTORY, EISDIR},
    };
    const FailureCase writes[] = {
        {"a closed descriptor", nullptr, O_WRONLY, EBADF},
        {"a file opened for reading only", file.c_str(), O_RDONLY, EBADF},
        {"a full disk", "/dev/full", O_WRONLY, ENOSPC},
    };
    const auto open = [&](const FailureCase& c) {
        FileDescriptor fd(::open(c.path != nullptr ? c.path : file.c_str(), c.flags | O_CLOEXEC));
        EXPECT_TRUE(fd.valid()) << std::strerror(errno);
        if (c.path == nullptr)
            fd.close();
        return fd;
    };
    char buffer[16];
    for (const FailureCase& c : reads) {
        SCOPED_TRACE(std::string("read from ") + c.label);
        const FileDescriptor fd = open(c);
        errno = 0;
        EXPECT_EQ(fd.readAll(buffer, sizeof buffer), -1);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    for (const FailureCase& c : writes) {
        SCOPED_TRACE(std::string("write to ") + c.label);
        const FileDescriptor fd = open(c);
        errno = 0;
        EXPECT_FALSE(fd.writeAll("abc", 3));
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
}

// readRest stops one byte past its limit, so that a file too large is told
// without reading it whole.
TEST(FileDescriptor, ReadsTheRestOfAFileUpToOneBytePastTheLimit)
{
    const struct {
        std::size_t size;
        std::size_t limit;
        std::size_t expected;
    } cases[] = {
        {0, 10, 0},
        {10, 10, 10},
        {11, 10, 11},
        {200000, 10, 11},
        {200000, 65536, 65537},
        {200000, 200000, 200000},
        {200000, 1 << 20, 200000},
    };
    test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes, limit " << c.limit);
        const std::string content = test::randomBytes(c.size, 5);
        folder.write("plik.bin", content);
        const FileDescriptor fd(::open(folder.path("plik.bin").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());

        const std::optional<std::string> read = fd.readRest(c.limit);

        ASSERT_TRUE(read.has_value()) << std::strerror(errno);
        EXPECT_TRUE(*read == content.substr(0, c.expected)) << read->size() << " bytes came";
    }

    const FileDescriptor folderFd(::open(folder.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    errno = 0;
    EXPECT_EQ(folderFd.readRest(10), std::nullopt);
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
}  // namespace updater
