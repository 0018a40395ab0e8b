// The 6-byte real: rounding an extended value to a 40-bit significand with
// ties away from zero, done on the bits of the extended value.
#include "race/real48.h"

#include <cstring>

namespace {

constexpr double largest = 0x1.fffffffffep126;  // (2 - 2^-39) * 2^126

#if LDBL_MANT_DIG == 64
// The fields of an x87 extended value as they lie in memory (little-endian).
[[maybe_unused]] SoftExtended fieldsOf(long double x) {
    // Only ten bytes carry the value, eight of significand and two of sign and exponent; the rest
    // of a long double is padding.
    unsigned char raw[sizeof x];
    std::memcpy(raw, &x, sizeof x);
    SoftExtended f;
    std::memcpy(&f.significand, raw, sizeof f.significand);
    const uint16_t signExponent = uint16_t(raw[8] | raw[9] << 8);
    f.negative = (signExponent >> 15) != 0;
    const int32_t biased = signExponent & 0x7fff;
    // Zero and the denormals share the exponent of the smallest normal numbers, -16382, rather
    // than 0 - 16383.
    f.exponent = biased == 0x7fff ? SoftExtended::nonFiniteExponent
                 : biased == 0    ? SoftExtended::minExponent
                                  : biased - 16383;
    return f;
}
#endif

[[maybe_unused]] SoftExtended fieldsOf(const SoftExtended& x) { return x; }

#ifndef QUIRLZUG_NATIVE_EXTENDED
// A magnitude with its sign, limited to the int32 range.
int32_t saturated(bool negative, uint64_t magnitude) {
    // The negative side reaches one further, to -2^31; negating in 64 bits keeps the step from
    // overflowing.
    if (negative) return magnitude >= (uint64_t(1) << 31) ? INT32_MIN : int32_t(-int64_t(magnitude));
    return magnitude > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(magnitude);
}
#endif

}  // namespace

double Real48::nearestStored(Extended x) {
    const SoftExtended f = fieldsOf(x);
    if (f.exponent == SoftExtended::nonFiniteExponent) return f.isNaN() ? 0.0 : f.negative ? -largest : largest;
    if ((f.significand & SoftExtended::integerBit) == 0) return 0.0;  // zero or far below 2^-128
    // Bit 23 is worth half of the last bit kept. Adding it to the magnitude, without the sign,
    // sends ties away from zero on both sides.
    uint64_t m = (f.significand >> 24) + ((f.significand >> 23) & 1);  // 40 bits, a half rounded up
    int32_t e = f.exponent;
    // Forty one-bits rounded up give 2^40, which becomes 2^39 with the exponent one higher.
    if (m >> 40) {
        m >>= 1;
        ++e;
    }
    // The range is checked after the carry, since rounding can lift a value up to 2^-128 or past
    // the largest.
    if (e < -128) return 0.0;
    if (e > 126) return f.negative ? -largest : largest;
    // A double leaves its top significand bit implicit, so the mask drops it; the other 39 bits
    // move up by 13 to fill the top of the 52-bit fraction.
    const uint64_t bits =
        (uint64_t(f.negative) << 63) | (uint64_t(e + 1023) << 52) | ((m & ((uint64_t(1) << 39) - 1)) << 13);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

#ifndef QUIRLZUG_NATIVE_EXTENDED
Real48::Real48(Extended x) : value_(nearestStored(x)) {}
#endif

// No rounding is needed: an int32 fits in 40 significant bits.
Real48 Real48::fromInt(int32_t v) {
    Real48 r;
    r.value_ = double(v);
    return r;
}

void Real48::toBytes(uint8_t out[6]) const {
    uint64_t bits;
    std::memcpy(&bits, &value_, sizeof bits);
    // Zero needs its own case: the formula below would give it the exponent byte 130.
    if (value_ == 0.0) {
        for (int i = 0; i < 6; ++i) out[i] = 0;
        return;
    }
    // Exponents -128 to 126 become 1 to 255, which leaves 0 for zero; 1.0 gives 129.
    out[0] = uint8_t(int32_t((bits >> 52) & 0x7ff) - 1023 + 129);
    // The sign takes the place of the top significand bit, which is always set and so need not be
    // stored.
    const uint64_t stored = ((bits >> 63) << 39) | ((bits >> 13) & ((uint64_t(1) << 39) - 1));
    for (int i = 0; i < 5; ++i) out[1 + i] = uint8_t(stored >> (8 * i));
}

#ifndef QUIRLZUG_NATIVE_EXTENDED
int32_t roundToPixel(Extended x) {
    const SoftExtended f = fieldsOf(x);
    if (f.isNaN()) return 0;
    const int32_t e = f.exponent;
    if (e < -1 || (f.significand & SoftExtended::integerBit) == 0) return 0;  // below a half
    // The huge magnitude makes saturated return the limit for the sign.
    if (e >= 31) return saturated(f.negative, UINT64_MAX);
    const int shift = 63 - e;  // 33 to 64
    // Values from a half to below 1 have a shift of 64, which C++ does not define, so their whole
    // part is set to 0 directly.
    const uint64_t whole = shift == 64 ? 0 : f.significand >> shift;
    const uint64_t fraction = f.significand << (64 - shift);
    // Rounds up above a half, or at exactly a half when the whole part is odd: 2.5 gives 2, 3.5
    // gives 4.
    const bool up = (fraction & SoftExtended::integerBit) != 0 && ((fraction << 1) != 0 || (whole & 1) != 0);
    return saturated(f.negative, whole + uint64_t(up));
}

int32_t truncateToInt(Extended x) {
    const SoftExtended f = fieldsOf(x);
    if (f.isNaN()) return 0;
    const int32_t e = f.exponent;
    if (e < 0 || (f.significand & SoftExtended::integerBit) == 0) return 0;
    if (e >= 31) return saturated(f.negative, UINT64_MAX);
    // The shift drops the fraction of the magnitude, so -2.7 gives -2.
    return saturated(f.negative, f.significand >> (63 - e));
}
#endif
