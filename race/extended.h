// 80-bit extended precision (64-bit significand), the precision the race
// computes its reals in. Where long double is that format (x86), it is used
// directly; elsewhere SoftExtended emulates it bit for bit.
#pragma once

#include <cfloat>
#include <cstdint>

// Round-to-nearest-even arithmetic on a 64-bit significand with a 15-bit
// exponent, as the x87 does at full precision.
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
    friend bool operator==(SoftExtended a, SoftExtended b);
    friend bool operator<(SoftExtended a, SoftExtended b);
    friend bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
    friend bool operator<=(SoftExtended a, SoftExtended b) { return !(b < a); }
    friend bool operator>=(SoftExtended a, SoftExtended b) { return !(a < b); }

    bool negative = false;
    int32_t exponent = 0;      // unbiased: value = significand * 2^(exponent - 63)
    uint64_t significand = 0;  // normalised (top bit set) unless the value is 0
};

#if LDBL_MANT_DIG == 64 && !defined(QUIRLZUG_SOFT_EXTENDED)
using Extended = long double;
#else
using Extended = SoftExtended;
#endif
