#pragma once

#include <cstdint>
#include <string_view>

namespace updater {

// Major and minor number of a version text, and how many of the two periods
// that delimit them were found.
struct VersionPair {
    std::int16_t major = -1;
    std::int16_t minor = -1;
    int dotsFound = 0;

    friend bool operator==(const VersionPair&, const VersionPair&) = default;
};

// Reads the number before the first period and the one between the first and
// the second; whatever follows the second period is not read. "6.1.0.25" gives
// {6, 1, 2}, "03.04" gives {3, -1, 1}, "" gives {-1, -1, 0}. Throws
// RunError(Overflow) for a number outside the 16-bit range.
VersionPair readVersionPair(std::string_view text);

}  // namespace updater
