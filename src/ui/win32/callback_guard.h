#pragma once

#include <exception>
#include <utility>

namespace updater::win32 {

// The system calls the updater's window procedures and cannot pass a C++
// exception on. Each procedure runs its handler through guardCallback, which
// keeps what the handler throws; the event loop throws it again once the
// system's call has returned (rethrowEscaped).

// Keeps `error` for rethrowEscaped; an exception kept already wins.
void keepEscaped(std::exception_ptr error) noexcept;

// Throws the kept exception, if any, and forgets it.
void rethrowEscaped();

// Runs `handler`, keeping whatever it throws.
template <typename Handler>
void guardCallback(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        keepEscaped(std::current_exception());
    }
}

}  // namespace updater::win32
