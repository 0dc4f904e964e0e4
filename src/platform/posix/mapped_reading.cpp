#include "mapped_reading.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>

#include "run_error.h"

namespace updater {
namespace {

// Large enough that mapping costs little per byte, small enough that the
// mapped pages add little to the program's resident size.
constexpr std::uint64_t kWindowSize = 4u << 20;

// The window the calling thread's sink is reading. A bus error inside it
// means that the file was shortened under the mapping.
struct Window {
    char* begin = nullptr;
    std::size_t size = 0;
    volatile std::sig_atomic_t shortened = 0;
};

constinit thread_local Window* tReading = nullptr;
long gPageSize = 0;
struct sigaction gEarlierAction {};

// Replaces the pages of the window from the faulting one on with zeros, so
// that the read goes on and the caller finds out afterwards. A bus error
// elsewhere goes where it went before this handler came.
void onBusError(int signal, siginfo_t* info, void* context)
{
    Window* window = tReading;
    auto* address = static_cast<char*>(info->si_addr);
    if (window != nullptr && address >= window->begin && address < window->begin + window->size) {
        const int savedErrno = errno;
        char* page = window->begin + (address - window->begin) / gPageSize * gPageSize;
        const std::size_t rest = static_cast<std::size_t>(window->begin + window->size - page);
        void* zeros = mmap(page, rest, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = savedErrno;
        if (zeros != MAP_FAILED) {
            window->shortened = 1;
            return;
        }
    }
    if ((gEarlierAction.sa_flags & SA_SIGINFO) != 0) {
        gEarlierAction.sa_sigaction(signal, info, context);
    } else if (gEarlierAction.sa_handler != SIG_DFL && gEarlierAction.sa_handler != SIG_IGN) {
        gEarlierAction.sa_handler(signal);
    } else {
        // Back to the default: returning repeats the faulting access, which
        // now ends the program as it would have without us.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        sigaction(SIGBUS, &byDefault, nullptr);
    }
}

void watchBusErrors()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        gPageSize = sysconf(_SC_PAGESIZE);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &gEarlierAction);
    });
}

RunError shortenedWhileRead(const std::string& path)
{
    return RunError(ErrorNumber::PathFileAccess, path + " (plik skrócono w trakcie odczytu)");
}

// Unmaps the window however the sink leaves it.
class MappedWindow {
public:
    MappedWindow(void* begin, std::size_t size) : begin_(begin), size_(size) {}
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;
    ~MappedWindow() { munmap(begin_, size_); }

private:
    void* begin_;
    std::size_t size_;
};

}  // namespace

std::uint64_t readMapped(int fd, std::uint64_t offset, const std::string& path, ByteSink& sink)
{
    watchBusErrors();
    struct stat info {};
    if (fstat(fd, &info) != 0)
        throw fileError(errno, path);
    const auto end = static_cast<std::uint64_t>(info.st_size);
    while (offset < end) {
        // Windows start on a page; the first may begin inside one.
        const std::uint64_t start = offset / static_cast<std::uint64_t>(gPageSize) * gPageSize;
        const auto size = static_cast<std::size_t>(std::min(kWindowSize, end - start));
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(start));
        if (mapped == MAP_FAILED)
            return offset;
        const MappedWindow unmapLater(mapped, size);
        Window window;
        window.begin = static_cast<char*>(mapped);
        window.size = size;
        tReading = &window;
        struct Leave {
            ~Leave() { tReading = nullptr; }
        } leave;
        sink.take(window.begin + (offset - start), static_cast<std::size_t>(start + size - offset));
        if (window.shortened != 0)
            throw shortenedWhileRead(path);
        offset = start + size;
    }
    return offset;
}

}  // namespace updater
