#include "leading_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "run_error.h"

namespace updater {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number gathered by leadingNumberValue ("-0012.5e-7": sign, digits
// with at most one period, optional exponent) is 1 or more in magnitude. Only
// asked of numbers beyond double's range, whose magnitude is far from 1 either
// way, so the order of the first significant digit decides. Many digits can
// outweigh a negative exponent and many leading zeros a positive one, so the
// exponent's sign alone does not.
bool magnitudeAtLeastOne(std::string_view number)
{
    const std::size_t e = number.find('e');
    const std::string_view digits = number.substr(0, e);
    // The decimal order of the first non-zero digit: 0 for "1.5", 2 for
    // "123", -1 for "0.5", -3 for ".005". Bounded by the text's length.
    std::int64_t order = 0;
    bool significant = false;
    bool afterPoint = false;
    for (const char c : digits) {
        if (c == '.') {
            afterPoint = true;
        } else if (isDigit(c)) {
            if (!significant && c != '0') {
                significant = true;
                if (afterPoint)
                    --order;
            } else if (significant && !afterPoint) {
                ++order;
            } else if (!significant && afterPoint) {
                --order;
            }
        }
    }
    if (!significant)
        return false;

    // The exponent saturates far beyond any order a text can reach.
    constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view text = number.substr(e + 1);
        const bool negative = !text.empty() && text.front() == '-';
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            text.remove_prefix(1);
        for (const char c : text)
            exponent = std::min(exponent * 10 + (c - '0'), kSaturated);
        if (negative)
            exponent = -exponent;
    }
    return order + exponent >= 0;
}

}  // namespace

double leadingNumberValue(std::string_view text)
{
    // Gather the accepted characters with the blanks dropped, then convert the
    // result in one go; the period is the decimal point whatever the locale.
    std::string number;
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };

    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            number += '-';
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (skipBlanks(); i < text.size(); ++i, skipBlanks()) {
        if (isDigit(text[i])) {
            number += text[i];
            digits = true;
        } else if (text[i] == '.' && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;

    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::string exponent = "e";
        std::size_t j = i + 1;
        const auto skip = [&] {
            while (j < text.size() && isBlank(text[j]))
                ++j;
        };
        skip();
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        bool expDigits = false;
        for (skip(); j < text.size() && isDigit(text[j]); ++j, skip()) {
            exponent += text[j];
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }

    // A lone trailing period ("5.") is a whole number for from_chars as well.
    double value = 0.0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
        // Too large gives an infinity, too small a zero, with the sign kept.
        value = magnitudeAtLeastOne(number) ? HUGE_VAL : 0.0;
        return number.front() == '-' ? -value : value;
    }
    (void)end;
    return value;
}

std::int16_t toInt16(double value)
{
    const double rounded = std::nearbyint(value);  // the default mode rounds ties to even
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        throw RunError(ErrorNumber::Overflow);
    return static_cast<std::int16_t>(rounded);
}

}  // namespace updater
