// 80-bit extended precision (64-bit significand), the precision the race
// computes its reals in. Where long double is that format (x86), it is used
// directly; elsewhere SoftExtended emulates it bit for bit.
#pragma once

#include <cfloat>
#include <cstdint>

// Round-to-nearest-even arithmetic on a 64-bit significand with a 15-bit
// exponent, as the x87 does at full precision: the same results, zeros of the
// same sign, denormals below 2^-16382, infinity on overflow, NaN where the x87
// gives its default NaN.
class SoftExtended {
public:
    constexpr SoftExtended() = default;
    SoftExtended(int32_t v);  // exact  NOLINT(google-explicit-constructor)
    explicit SoftExtended(double v);  // exact
    double toDouble() const;  // rounded to nearest even

    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b);
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    SoftExtended operator-() const;
    friend bool operator==(SoftExtended a, SoftExtended b);  // false with a NaN; +0 == -0
    friend bool operator<(SoftExtended a, SoftExtended b);   // false with a NaN
    friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
    friend bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
    friend bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

    static constexpr int32_t minExponent = -16382;   // of the normal numbers and the denormals
    static constexpr int32_t maxExponent = 16383;    // of the largest finite numbers
    static constexpr int32_t nonFiniteExponent = 16384;  // infinity (significand 2^63) and NaN
    static constexpr uint64_t integerBit = uint64_t(1) << 63;  // the significand's top bit

    bool isNaN() const { return exponent == nonFiniteExponent && significand != integerBit; }

    bool negative = false;     // sign, also of zero
    int32_t exponent = 0;      // unbiased: value = significand * 2^(exponent - 63)
    uint64_t significand = 0;  // top bit set, except for 0 and the denormals (exponent minExponent)
};

#if LDBL_MANT_DIG == 64 && !defined(QUIRLZUG_SOFT_EXTENDED)
#define QUIRLZUG_NATIVE_EXTENDED 1
using Extended = long double;
#else
using Extended = SoftExtended;
#endif
