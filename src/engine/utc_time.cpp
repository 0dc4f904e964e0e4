#include "utc_time.h"

#include <cstdio>

namespace updater {
namespace {

using namespace std::chrono;

struct CivilTime {
    year_month_day date;
    hh_mm_ss<seconds> time;
};

CivilTime civilOf(UtcSeconds moment)
{
    const sys_days day = floor<days>(moment);
    return {year_month_day(day), hh_mm_ss<seconds>(moment - day)};
}

// The number of exactly `count` decimal digits at `text[at]`; -1 otherwise.
int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string isoUtcText(UtcSeconds moment)
{
    const CivilTime civil = civilOf(moment);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(civil.date.year()),
                  static_cast<unsigned>(civil.date.month()), static_cast<unsigned>(civil.date.day()),
                  static_cast<int>(civil.time.hours().count()), static_cast<int>(civil.time.minutes().count()),
                  static_cast<int>(civil.time.seconds().count()));
    return text;
}

std::optional<UtcSeconds> parseIsoUtcText(std::string_view text)
{
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] != 'd' && text[i] != kShape[i])
            return std::nullopt;
    }
    const int yearNumber = digitsAt(text, 0, 4);
    const int monthNumber = digitsAt(text, 5, 2);
    const int dayNumber = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (yearNumber < 1970 || monthNumber < 0 || dayNumber < 0 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    const year_month_day date{year{yearNumber}, month{static_cast<unsigned>(monthNumber)},
                              day{static_cast<unsigned>(dayNumber)}};
    if (!date.ok())
        return std::nullopt;
    return sys_days(date) + hours{hour} + minutes{minute} + seconds{second};
}

std::uint64_t sequenceOfMoment(UtcSeconds moment)
{
    const CivilTime civil = civilOf(moment);
    std::uint64_t number = static_cast<std::uint64_t>(static_cast<int>(civil.date.year()));
    number = number * 100 + static_cast<unsigned>(civil.date.month());
    number = number * 100 + static_cast<unsigned>(civil.date.day());
    number = number * 100 + static_cast<std::uint64_t>(civil.time.hours().count());
    number = number * 100 + static_cast<std::uint64_t>(civil.time.minutes().count());
    number = number * 100 + static_cast<std::uint64_t>(civil.time.seconds().count());
    return number;
}

}  // namespace updater
