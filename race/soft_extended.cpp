// Extended precision in software: the x87's 64-bit significand arithmetic with
// round to nearest even, for machines whose long double is another format.
// Every result is rounded once from the exact value, as the x87 does.
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "race/extended.h"

namespace {

using Soft = SoftExtended;

constexpr uint64_t topBit = Soft::integerBit;
constexpr uint64_t quietBit = topBit >> 1;

bool isNonFinite(const Soft& x) { return x.exponent == Soft::nonFiniteExponent; }
bool isInf(const Soft& x) { return isNonFinite(x) && x.significand == topBit; }
bool isZero(const Soft& x) { return !isNonFinite(x) && x.significand == 0; }

Soft make(bool negative, int32_t exponent, uint64_t significand) {
    Soft r;
    r.negative = negative;
    r.exponent = exponent;
    r.significand = significand;
    return r;
}

Soft zero(bool negative) { return make(negative, 0, 0); }
Soft infinity(bool negative) { return make(negative, Soft::nonFiniteExponent, topBit); }
Soft defaultNaN() { return make(true, Soft::nonFiniteExponent, topBit | quietBit); }

Soft propagatedNaN(Soft a, Soft b) {
    // Callers come here only when one of the two is a NaN, so b is one whenever a is not. Its sign
    // and other bits are kept.
    Soft n = a.isNaN() ? a : b;
    n.significand |= quietBit;
    return n;
}

// A finite non-zero value with the top bit of its significand set; a denormal
// gets an exponent below minExponent.
Soft normalised(Soft x) {
    // x must not be zero: countl_zero would give 64, an undefined shift. A significand of 1 moves
    // up 63 places and its exponent drops by 63, so the value stays the same.
    const int s = std::countl_zero(x.significand);
    x.significand <<= s;
    x.exponent -= s;
    return x;
}

// (hi, lo) shifted right by n (0 to 128), the bits shifted out jammed into the lowest bit.
void shiftRightJam(uint64_t& hi, uint64_t& lo, int n) {
    if (n == 0) return;
    if (n < 64) {
        // With n from 1 to 63 each shift count stays below 64; 0 and 64 have branches of their own
        // because shifting by the full width is undefined.
        const uint64_t sticky = (lo << (64 - n)) != 0;
        lo = (lo >> n) | (hi << (64 - n)) | sticky;
        hi >>= n;
    } else if (n == 64) {
        lo = hi | uint64_t(lo != 0);
        hi = 0;
    } else if (n < 128) {
        const uint64_t sticky = lo != 0 || (hi << (128 - n)) != 0;
        lo = (hi >> (n - 64)) | sticky;
        hi = 0;
    } else {
        lo = uint64_t((hi | lo) != 0);
        hi = 0;
    }
}

// The value (hi + lo / 2^64) * 2^(e - 63), hi with its top bit set, rounded to
// nearest even into a denormal below minExponent and to infinity above maxExponent.
Soft roundPack(bool negative, int32_t e, uint64_t hi, uint64_t lo) {
    if (e < Soft::minExponent) {
        // A value too small is moved down to minExponent before the rounding, so that it is
        // rounded once, at the place where its last bit will be. From 128 places on only the
        // jammed bit is left, hence the cap.
        shiftRightJam(hi, lo, int(std::min<int32_t>(Soft::minExponent - e, 128)));
        e = Soft::minExponent;
    }
    // The top bit of lo is worth half a unit of hi. lo == topBit is a tie and goes up only when hi
    // is odd; the jammed bit makes lo exceed it when the exact value does.
    const bool up = (lo & topBit) != 0 && ((lo & ~topBit) != 0 || (hi & 1) != 0);
    // An hi of all ones wraps to 0, standing for 2^64, which is topBit one exponent higher.
    if (up && ++hi == 0) {
        hi = topBit;
        ++e;
    }
    if (hi == 0) return zero(negative);
    if (e > Soft::maxExponent) return infinity(negative);
    return make(negative, e, hi);
}

// The full 128-bit product of two 64-bit numbers.
void multiply(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
    const uint64_t a0 = a & 0xffffffffu, a1 = a >> 32, b0 = b & 0xffffffffu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    lo = (mid << 32) | (p00 & 0xffffffffu);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

// |a| < |b| for finite or infinite values.
bool magnitudeLess(Soft a, Soft b) {
    if (isZero(b)) return false;
    if (isZero(a)) return true;
    a = normalised(a);
    b = normalised(b);
    return a.exponent != b.exponent ? a.exponent < b.exponent : a.significand < b.significand;
}

}  // namespace

SoftExtended::SoftExtended(int32_t v) {
    if (v == 0) return;
    negative = v < 0;
    // Negating in unsigned arithmetic also holds for the lowest int32_t, giving 2^31. For 5, s is
    // 61 and the exponent 2: 1.25 * 2^2.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(int64_t(v)) : uint64_t(v);
    const int s = std::countl_zero(magnitude);
    significand = magnitude << s;
    exponent = 63 - s;
}

SoftExtended::SoftExtended(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    negative = (bits >> 63) != 0;
    const int32_t biased = int32_t((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    if (biased == 0x7ff) {
        exponent = nonFiniteExponent;
        significand = fraction == 0 ? topBit : topBit | quietBit | (fraction << 11);
    } else if (biased == 0) {
        if (fraction == 0) return;
        const int s = std::countl_zero(fraction);
        significand = fraction << s;
        // A denormal double is fraction * 2^-1074. For fraction 1, s is 63 and the exponent -1074.
        exponent = -1011 - s;
    } else {
        significand = topBit | (fraction << 11);
        exponent = biased - 1023;
    }
}

double SoftExtended::toDouble() const {
    uint64_t bits = uint64_t(negative) << 63;
    if (isNaN()) {
        bits |= (uint64_t(0x7ff) << 52) | (uint64_t(1) << 51) | ((significand >> 11) & ((uint64_t(1) << 52) - 1));
    } else if (isInf(*this)) {
        bits |= uint64_t(0x7ff) << 52;
    } else if (significand != 0) {
        const Soft x = normalised(*this);
        int32_t e = x.exponent;
        // The last bit kept is never worth less than 2^-1074: e = -1074 gives a shift of 63 and m
        // = 1. Beyond a shift of 64 the value is under half of that, so m stays 0.
        const int32_t shift = e < -1022 ? -1011 - e : 11;  // denormal doubles keep fewer bits
        uint64_t m = 0;
        if (shift <= 64) {
            m = shift == 64 ? 0 : x.significand >> shift;
            const uint64_t rest = x.significand << (64 - shift);
            if ((rest & topBit) != 0 && ((rest << 1) != 0 || (m & 1) != 0)) ++m;
        }
        if (e < -1022) {
            bits |= m;  // a carry into bit 52 gives the smallest normal
        } else {
            // Rounding up 53 ones gives 2^53, whose low bit is 0, so halving loses nothing.
            if (m >> 53) {
                m >>= 1;
                ++e;
            }
            if (e > 1023)
                bits |= uint64_t(0x7ff) << 52;
            else
                bits |= (uint64_t(e + 1023) << 52) | (m & ((uint64_t(1) << 52) - 1));
        }
    }
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

SoftExtended SoftExtended::operator-() const {
    Soft r = *this;
    r.negative = !r.negative;
    return r;
}

SoftExtended operator+(SoftExtended a, SoftExtended b) {
    if (a.isNaN() || b.isNaN()) return propagatedNaN(a, b);
    if (isInf(a)) return isInf(b) && b.negative != a.negative ? defaultNaN() : a;
    if (isInf(b)) return b;
    if (isZero(a)) return isZero(b) ? zero(a.negative && b.negative) : b;
    if (isZero(b)) return a;

    a = normalised(a);
    b = normalised(b);
    // With the greater magnitude in a, its sign is the result's and the subtraction below cannot
    // fall under zero.
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) std::swap(a, b);
    uint64_t bh = b.significand, bl = 0;
    shiftRightJam(bh, bl, int(std::min<int32_t>(a.exponent - b.exponent, 128)));
    uint64_t hi = a.significand, lo = 0;
    int32_t e = a.exponent;
    if (a.negative == b.negative) {
        lo = bl;
        hi += bh;
        if (hi < bh) {  // carry out: one bit more
            lo = (lo >> 1) | (hi << 63) | (lo & 1);
            hi = (hi >> 1) | topBit;
            ++e;
        }
    } else {
        lo = uint64_t(0) - bl;
        hi = hi - bh - uint64_t(bl != 0);
        if (hi == 0 && lo == 0) return zero(false);
        // Happens when topBit less a b of all ones, one exponent lower, leaves only lo = topBit.
        if (hi == 0) {
            hi = lo;
            lo = 0;
            e -= 64;
        }
        // Bits are jammed only when the exponents are more than 64 apart, and then at most one
        // place is shifted here, so the jammed bit stays below the rounding bit.
        const int s = std::countl_zero(hi);
        if (s != 0) {
            hi = (hi << s) | (lo >> (64 - s));
            lo <<= s;
            e -= s;
        }
    }
    return roundPack(a.negative, e, hi, lo);
}

SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }

SoftExtended operator*(SoftExtended a, SoftExtended b) {
    const bool negative = a.negative != b.negative;
    if (a.isNaN() || b.isNaN()) return propagatedNaN(a, b);
    if (isInf(a) || isInf(b)) return isZero(a) || isZero(b) ? defaultNaN() : infinity(negative);
    if (isZero(a) || isZero(b)) return zero(negative);

    a = normalised(a);
    b = normalised(b);
    uint64_t hi, lo;
    multiply(a.significand, b.significand, hi, lo);
    // The product lies from 2^126 to below 2^128; the extra 1 supposes that its top bit is bit
    // 127. For 1 * 1 it is bit 126, and the shift below takes the 1 back.
    int32_t e = a.exponent + b.exponent + 1;
    if ((hi & topBit) == 0) {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --e;
    }
    return roundPack(negative, e, hi, lo);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
    const bool negative = a.negative != b.negative;
    if (a.isNaN() || b.isNaN()) return propagatedNaN(a, b);
    if (isInf(a)) return isInf(b) ? defaultNaN() : infinity(negative);
    if (isInf(b)) return zero(negative);
    if (isZero(b)) return isZero(a) ? defaultNaN() : infinity(negative);
    if (isZero(a)) return zero(negative);

    a = normalised(a);
    b = normalised(b);
    const uint64_t d = b.significand;
    int32_t e = a.exponent - b.exponent;
    uint64_t r = a.significand;
    bool carry = false;  // bit 64 of the remainder
    // Makes the first quotient bit a 1, so that q ends with its top bit set as roundPack needs.
    // For 1 / 3, e goes from -1 to -2.
    if (r < d) {
        --e;
        carry = (r >> 63) != 0;
        r <<= 1;
    }
    // Long division, one quotient bit at a time: 64 bits, then a guard bit.
    uint64_t q = 0;
    for (int i = 0; i < 64; ++i) {
        q <<= 1;
        // The remainder is kept below 2 * d. With carry set it is 2^64 + r, and the wrapped r - d
        // is then the right difference.
        if (carry || r >= d) {
            r -= d;
            q |= 1;
        }
        carry = (r >> 63) != 0;
        r <<= 1;
    }
    uint64_t lo = 0;
    if (carry || r >= d) {
        r -= d;
        lo = topBit;
    }
    lo |= uint64_t(r != 0);
    return roundPack(negative, e, q, lo);
}

bool operator==(SoftExtended a, SoftExtended b) {
    if (a.isNaN() || b.isNaN()) return false;
    if (isZero(a) || isZero(b)) return isZero(a) && isZero(b);
    return a.negative == b.negative && !magnitudeLess(a, b) && !magnitudeLess(b, a);
}

bool operator<(SoftExtended a, SoftExtended b) {
    if (a.isNaN() || b.isNaN()) return false;
    if (isZero(a) && isZero(b)) return false;
    if (a.negative != b.negative) return a.negative;  // not both zero, so the negative one is the smaller
    return a.negative ? magnitudeLess(b, a) : magnitudeLess(a, b);
}
