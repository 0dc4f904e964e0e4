/*
 * Draws from a generator kept per thread, so concurrent callers need no lock.
 */
#include "name_randomness.h"

#include <random>

namespace updater {

std::uint32_t randomNameNumber()
{
    thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint32_t>(generator());
}

}  // namespace updater
