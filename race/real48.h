// The race's real numbers: held in the 6-byte real format between operations
// (sign, 8-bit exponent, 40-bit significand), computed in 80-bit extended
// precision. Storing an extended result rounds it to the nearest 6-byte value,
// a half away from zero.
#pragma once

#include <bit>
#include <cmath>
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
    // The rounding on the bits of the extended value: the whole rule, for
    // every value and both kinds of extended precision.
    [[gnu::cold]] static double nearestStored(Extended x);

    double value_ = 0.0;  // a double with at most 40 significant bits, never -0
};

#ifdef QUIRLZUG_NATIVE_EXTENDED
// The store runs about ten times a race pass, so it is inline and takes the
// quick way where it can. Reading an x87 value's 80 bits back means a memory
// store the processor does not forward to the loads that follow it (several
// nanoseconds a store); converting to double and reading those 64 bits back
// does not wait. The 6-byte value depends only on the top 41 bits of the
// 64-bit significand (40 bits, and the bit below them, which rounds the
// magnitude up when set), and the double, rounded to 53 bits, keeps them,
// except when its own rounding went up and carried into them: then its 12
// bits below the top 41 are all 0 and its magnitude exceeds the extended one.
// That case takes the rounding on the extended bits.
inline Real48::Real48(Extended x) {
    const double d = double(x);
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    constexpr uint64_t belowTop41 = (uint64_t(1) << 12) - 1;
    // From 2^-128 to below 2^126 the stored value is within range, also after
    // a carry into the exponent; zero, the values beyond, infinity and NaN
    // take the rounding on the extended bits.
    const uint32_t biased = uint32_t(bits >> 52) & 0x7ff;
    const bool inRange = biased - (1023 - 128) <= 253;
    const bool carried = (bits & belowTop41) == 0 && std::fabs(x) < std::fabs(d);
    if (!inRange || carried) {
        value_ = nearestStored(x);
        return;
    }
    // 40 significant bits, a half rounded away from zero: add half of the
    // 40-bit unit to the magnitude and cut; a carry moves into the exponent.
    value_ = std::bit_cast<double>((bits + (uint64_t(1) << 12)) & ~((uint64_t(1) << 13) - 1));
}
#endif

// A real turned into a pixel coordinate: nearest whole number, ties to even
// (saturated to the int32 range; NaN gives 0); and a reserve turned into a
// gauge mark: truncated toward zero (saturated the same way).
#ifndef QUIRLZUG_NATIVE_EXTENDED
int32_t roundToPixel(Extended x);
int32_t truncateToInt(Extended x);
#else
// On the x87 both are single instructions. The processor rounds to nearest,
// ties to even, as the program leaves it; the arithmetic itself relies on
// that mode too.
inline int32_t saturatedInt(Extended x) { return x != x ? 0 : x > 0 ? INT32_MAX : INT32_MIN; }
// fistp stores st(0) as a 32-bit integer rounded in the current mode and pops
// it ("t": the operand in st(0); the "st" clobber tells the compiler it is
// popped). lrintl would do the same through a call into libm, with the value
// stored to memory and loaded again around it.
inline int32_t x87RoundToInt32(long double x) {
    int32_t r;
    __asm__("fistpl %0" : "=m"(r) : "t"(x) : "st");
    return r;
}
// A value outside the int32 range, and NaN, make fistp store the "integer
// indefinite" 0x80000000, the same as INT32_MIN itself: only then is the
// value looked at again.
inline int32_t roundToPixel(Extended x) {
    const int32_t r = x87RoundToInt32(x);
    return r != INT32_MIN ? r : saturatedInt(x);
}
inline int32_t truncateToInt(Extended x) {
    if (!(x > -2147483649.0L && x < 2147483648.0L)) return saturatedInt(x);
    return int32_t(x);
}
#endif
