// The leading-number value compared with the C library's strtod on the same
// number written plainly, the 16-bit conversion compared with plain
// half-to-even rounding, and the version pair's shape.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "leading_number.h"
#include "run_error.h"
#include "version_pair.h"

using namespace updater;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading number as strtod reads it: blanks (space, tab, line feed) count
// for nothing wherever they stand, so they go first; then the sign, digits
// with at most one period, and an exponent only when it has digits.
double referenceValue(std::string_view text)
{
    std::string compact;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n')
            compact += c;
    }
    std::size_t i = 0;
    std::string number;
    if (i < compact.size() && (compact[i] == '+' || compact[i] == '-'))
        number += compact[i++];
    bool digits = false;
    bool point = false;
    for (; i < compact.size(); ++i) {
        if (isDigit(compact[i]))
            digits = true;
        else if (compact[i] == '.' && !point)
            point = true;
        else
            break;
        number += compact[i];
    }
    if (!digits)
        return 0.0;
    if (i < compact.size() && (compact[i] == 'e' || compact[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < compact.size() && (compact[j] == '+' || compact[j] == '-'))
            exponent += compact[j++];
        const std::size_t firstDigit = j;
        while (j < compact.size() && isDigit(compact[j]))
            exponent += compact[j++];
        if (j > firstDigit)
            number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

// Nearest integer, ties to the even one, or nothing outside -32768..32767.
std::optional<int> referenceInt16(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return std::nullopt;
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<int> actualInt16(double value)
{
    try {
        return toInt16(value);
    } catch (const RunError& error) {
        fuzz::check(error.number() == ErrorNumber::Overflow, "the 16-bit conversion raised another error");
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const double value = leadingNumberValue(text);
    const double expected = referenceValue(text);
    fuzz::check(value == expected && std::signbit(value) == std::signbit(expected),
                "leading number " + std::to_string(value) + ", strtod " + std::to_string(expected));
    fuzz::check(actualInt16(value) == referenceInt16(value), "the 16-bit conversion of " + std::to_string(value));

    try {
        const VersionPair pair = readVersionPair(text);
        fuzz::check(pair.dotsFound >= 0 && pair.dotsFound <= 2, "dots found out of range");
        fuzz::check(pair.dotsFound >= 1 || pair.major == -1, "a major without a period");
        fuzz::check(pair.dotsFound == 2 || pair.minor == -1, "a minor without a second period");
        if (pair.dotsFound >= 1) {
            const std::string_view before = text.substr(0, text.find('.'));
            fuzz::check(referenceInt16(referenceValue(before)) == pair.major, "the major differs");
        }
    } catch (const RunError& error) {
        fuzz::check(error.number() == ErrorNumber::Overflow, "the version pair raised another error");
    }
    return 0;
}
