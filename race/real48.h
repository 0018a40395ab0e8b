// The race's real numbers: held in the 6-byte real format between operations
// (sign, 8-bit exponent, 40-bit significand), computed in 80-bit extended
// precision. Storing an extended result rounds it to the nearest 6-byte value,
// a half away from zero.
#pragma once

#include <cstdint>

#include "race/extended.h"

class Real48 {
public:
    constexpr Real48() = default;
    // Rounds to the nearest 6-byte value, ties away from zero. A result below
    // 2^-128 in magnitude, a zero of either sign and a NaN store as 0; beyond the
    // largest value, (2 - 2^-39) * 2^126, it stores the largest value of its sign.
    explicit Real48(Extended x);
    static Real48 fromInt(int32_t v);  // exact

    Extended ext() const { return Extended(value_); }  // the exact value in extended precision
    double toDouble() const { return value_; }  // exact: every 6-byte real is a double
    // The six bytes as stored: exponent (bias 129, 0 for zero), then the
    // significand low byte first, the sign in the top bit of the last byte.
    void toBytes(uint8_t out[6]) const;

    friend bool operator==(Real48 a, Real48 b) { return a.value_ == b.value_; }

private:
    double value_ = 0.0;  // a double with at most 40 significant bits, never -0
};

// A real turned into a pixel coordinate: nearest whole number, ties to even
// (saturated to the int32 range; NaN gives 0); and a reserve turned into a
// gauge mark: truncated toward zero (saturated the same way).
#ifndef QUIRLZUG_NATIVE_EXTENDED
int32_t roundToPixel(Extended x);
int32_t truncateToInt(Extended x);
#else
// On the x87 both are single instructions (the look-ahead rounds sixteen
// probes a pass). The processor rounds to nearest, ties to even, as the
// program leaves it; the arithmetic itself relies on that mode too.
inline int32_t saturatedInt(Extended x) { return x != x ? 0 : x > 0 ? INT32_MAX : INT32_MIN; }
inline int32_t roundToPixel(Extended x) {
    if (!(x >= -2147483648.5L && x < 2147483647.5L)) return saturatedInt(x);
    return int32_t(__builtin_lrintl(x));
}
inline int32_t truncateToInt(Extended x) {
    if (!(x > -2147483649.0L && x < 2147483648.0L)) return saturatedInt(x);
    return int32_t(x);
}
#endif
