#include "callback_guard.h"

namespace updater::win32 {
namespace {

// Window procedures run on the thread whose messages they handle: each
// thread keeps its own.
thread_local std::exception_ptr escaped;

}  // namespace

void keepEscaped(std::exception_ptr error) noexcept
{
    if (!escaped)
        escaped = std::move(error);
}

void rethrowEscaped()
{
    if (escaped)
        std::rethrow_exception(std::exchange(escaped, nullptr));
}

}  // namespace updater::win32
