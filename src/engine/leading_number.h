#pragma once

#include <cstdint>
#include <string_view>

namespace updater {

// The leading-number value of a text: blanks, tabs and line feeds are skipped
// wherever they occur; then an optional sign, decimal digits with at most one
// period as the decimal point, and an optional exponent (E or e, optional
// sign, digits). Reading stops at the first character that does not fit; a
// text without a number at its start gives 0.
double leadingNumberValue(std::string_view text);

// The nearest 16-bit signed integer, ties to even (2.5 gives 2, -2.5 gives -2).
// Throws RunError(Overflow) outside -32768..32767 (and for NaN).
std::int16_t toInt16(double value);

}  // namespace updater
