#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// A moment in UTC to the second.
using UtcSeconds = std::chrono::sys_seconds;

// "yyyy-mm-ddThh:mm:ssZ" (ISO 8601 in UTC), as a release statement writes an
// expiry time. Assumes a year from 1970 to 9999.
std::string isoUtcText(UtcSeconds moment);

// The moment of a text in exactly the form isoUtcText writes, with a real
// date and time of day (no leap second, no 30 February) in the years 1970 to
// 9999; nothing for any other text. Never throws.
std::optional<UtcSeconds> parseIsoUtcText(std::string_view text);

// The moment as the decimal number yyyymmddhhmmss (2026-12-01 12:00:00 UTC
// gives 20261201120000): the release sequence a publisher uses by default, so
// that later releases get higher numbers. Assumes a year from 1970 to 9999.
std::uint64_t sequenceOfMoment(UtcSeconds moment);

}  // namespace updater
