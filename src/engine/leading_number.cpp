#include "leading_number.h"

#include <charconv>
#include <cmath>
#include <string>

#include "run_error.h"

namespace updater {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
        const bool negative = number.front() == '-';
        const auto e = number.find('e');
        const bool hugeExponent = e == std::string::npos || number[e + 1] != '-';
        value = hugeExponent ? HUGE_VAL : 0.0;
        return negative ? -value : value;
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
