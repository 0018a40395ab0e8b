// The 6-byte real: rounding on store, its bytes, and the two ways a real
// becomes a whole number.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "race/real48.h"

namespace {

// All 40 significand bits are set at the highest exponent, so a larger magnitude has nowhere to
// round and saturates here.
constexpr double largest = 0x1.fffffffffep126;  // (2 - 2^-39) * 2^126

Extended ext(double v) { return Extended(v); }

// Storing an extended value a + b (exact in extended precision).
struct StoreCase {
    const char* name;
    // Two parts, because a double holds 53 significand bits and extended 64: 1 + 2^-40 - 2^-63
    // fits no double, but its parts do, and their extended sum is exact.
    double a, b;
    double stored;
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

// Near 1 the 40-bit values lie 2^-39 apart, so 2^-40 is half a step. 1 + 3 * 2^-40 lies one and a
// half steps above 1 and goes to two, 1 + 2^-38. Rounding comes before the range check: 2^-128 -
// 2^-169 rounds up to 2^-128 and survives, while 2^-129 becomes 0.
const StoreCase storeCases[] = {
    {"40 bits stay", 1 + 0x1p-39, 0, 1 + 0x1p-39},
    {"a half rounds away from zero", 1 + 0x1p-40, 0, 1 + 0x1p-39},
    {"a negative half rounds away from zero", -(1 + 0x1p-40), 0, -(1 + 0x1p-39)},
    {"a half above an odd value rounds up", 1 + 0x3p-40, 0, 1 + 0x1p-38},
    {"just below a half rounds down", 1 + 0x1p-40, -0x1p-63, 1},
    {"just above a half rounds up", 1 + 0x1p-40, 0x1p-63, 1 + 0x1p-39},
    {"the last significand bit of extended decides", -(1 + 0x1p-40), -0x1p-63, -(1 + 0x1p-39)},
    {"a carry into the exponent", 2 - 0x1p-40, 0, 2},
    {"a carry through the significand", 620 - 0x1p-32, 0, 620},
    // 1 + 2^-40 - 2^-53: as a double (53 bits) it would round up to 1 + 2^-40, a half.
    {"a tie at 53 bits does not make a half", 0x1.0000000000fffp0, 0x1p-53, 1},
    {"a negative tie at 53 bits does not make a half", -0x1.0000000000fffp0, -0x1p-53, -1},
    {"just above a tie at 53 bits is still below a half", 0x1.0000000000fffp0, 0x1.1p-53, 1},
    {"all 64 bits set rounds up to the next power of two", 2 - 0x1p-52, 0x1p-52 - 0x1p-63, 2},
    {"smallest value stays", 0x1p-128, 0, 0x1p-128},
    {"a half below the smallest rounds up to it", 0x1p-128, -0x1p-169, 0x1p-128},
    {"below the smallest is 0", 0x1p-129, 0, 0},
    {"a negative below the smallest is +0", -0x1p-130, 0, 0},
    {"negative zero is +0", -0.0, -0.0, 0},
    {"largest value stays", largest, 0, largest},
    {"beyond the largest saturates", 0x1p127, 0, largest},
    {"beyond the negative largest saturates", -0x1p127, 0, -largest},
};

class Real48Store : public ::testing::TestWithParam<StoreCase> {};

TEST_P(Real48Store, RoundsToFortyBits) {
    const StoreCase& c = GetParam();
    // The sum must be made in Extended; adding the doubles first would round at 53 bits and lose
    // the low part that decides many cases.
    const double stored = Real48(ext(c.a) + ext(c.b)).toDouble();
    EXPECT_EQ(stored, c.stored) << std::hexfloat << stored;
    // -0.0 equals 0.0 in the comparison above, so the sign needs its own check.
    EXPECT_EQ(std::signbit(stored), std::signbit(c.stored));
}

INSTANTIATE_TEST_SUITE_P(Table, Real48Store, ::testing::ValuesIn(storeCases));

// The nearest 40-bit significand to the exact h / 45, a half away from zero.
double nearestFortyFifths(int h) {
    // Zero has no leading bit to scale up: the loop below would never reach 2^39.
    if (h == 0) return 0;
    const uint64_t num = uint64_t(std::abs(h));
    // For h = 1 this ends at k = 45, for h = 45 at k = 39. The shifted number stays below 45 *
    // 2^41 even with the extra bit taken next, so 64 bits are ample.
    int k = 0;  // num * 2^k / 45 in [2^39, 2^40)
    while ((num << k) / 45 < (uint64_t(1) << 39)) ++k;
    // One more quotient bit than needed; adding 1 and halving then rounds on it. For h = 45, twice
    // is 2^40, m is 2^39 and the result is 1.
    const uint64_t twice = (num << (k + 1)) / 45;
    const uint64_t m = (twice + 1) / 2;  // no exact half: 45 is odd
    const double v = std::ldexp(double(m), -k);
    return h < 0 ? -v : v;
}

TEST(Real48FortyFifths, ProductsStoreAsTheNearestFortyFifths) {
    // 1/45 is itself rounded here, so each product carries a small error; the test shows that it
    // never changes the 40 bits stored for these h.
    const Extended fortyFifth = Extended(1) / Extended(45);
    const Extended minusFortyFifth = -fortyFifth;
    for (int h = 0; h <= 45; ++h) {
        EXPECT_EQ(Real48(Extended(h) * fortyFifth).toDouble(), nearestFortyFifths(h)) << h;
        EXPECT_EQ(Real48(Extended(h) * minusFortyFifth).toDouble(), nearestFortyFifths(-h)) << h;
    }
    EXPECT_EQ(Real48(Extended(45) * fortyFifth).toDouble(), 1.0);
    EXPECT_EQ(Real48(Extended(45) * minusFortyFifth).toDouble(), -1.0);
    // Zero times a negative number is -0 in extended; the store must drop that sign, which the
    // loop's comparison cannot see.
    EXPECT_FALSE(std::signbit(Real48(Extended(0) * minusFortyFifth).toDouble()));
}

// An int32 magnitude needs at most 32 bits, so 40 hold it without rounding, and fromInt must give
// the same real as the way through Extended.
TEST(Real48FromInt, IsExact) {
    for (int32_t v : {0, 1, -1, 20, 459, 639, -65531, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(Real48::fromInt(v).toDouble(), double(v));
        EXPECT_EQ(Real48::fromInt(v), Real48(Extended(v)));
    }
}

TEST(Real48RoundTrip, StoredValuesComeBackUnchanged) {
    // A fixed start value makes the sequence the same on every run, so a failure can be repeated.
    uint64_t state = 0x243f6a8885a308d3ull;
    for (int i = 0; i < 5000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 40 bits, and setting bit 39 keeps the top one on, so the significand is
        // full width.
        const double significand = double((state >> 24) | uint64_t(1) << 39);  // 40 bits
        // The scale runs from 2^-59 to 2^0, which puts magnitudes between 2^-20 and 2^40, well
        // inside the range; bit 7 picks the sign.
        const double d = std::ldexp(significand, int(state % 60) - 59) * ((state >> 7) & 1 ? -1 : 1);
        const Real48 r(Extended{d});
        ASSERT_EQ(r.toDouble(), d) << std::hexfloat << d;
        ASSERT_EQ(Real48(r.ext()), r);
        // Adding zero sends the value through extended arithmetic, which must not disturb it
        // either.
        ASSERT_EQ(Real48(r.ext() + Extended(0)), r);
    }
}

#if LDBL_MANT_DIG == 64

// Extended is one of the two types specialised below, so the other specialisation goes unused in a
// given build.
template <typename T>
T fromNative(long double x);
template <>
[[maybe_unused]] long double fromNative<long double>(long double x) {
    return x;
}
template <>
[[maybe_unused]] SoftExtended fromNative<SoftExtended>(long double x) {
    // The 80-bit format keeps the significand in bytes 0 to 7 and the sign and exponent in bytes 8
    // and 9; the rest of the long double is padding.
    unsigned char raw[sizeof x];
    std::memcpy(raw, &x, sizeof x);
    SoftExtended s;
    std::memcpy(&s.significand, raw, sizeof s.significand);
    s.negative = (raw[9] & 0x80) != 0;
    const int32_t biased = (raw[8] | raw[9] << 8) & 0x7fff;
    // The exponent is stored with 16383 added, so 1.0 gives 0. A stored 0 means zero or a
    // subnormal and maps to the smallest exponent.
    s.exponent = biased == 0 ? SoftExtended::minExponent : biased - 16383;
    return s;
}

// The same rounding done through the C library: scaled to 40 whole bits, round() is a half away from zero.
double storedByLibrary(long double x) {
    int e;
    // m is at least 0.5 and below 1 in magnitude, so scaling by 2^40 leaves a 40-bit whole part.
    // 1.5 gives m = 0.75 and e = 1, and scaling by 2^(1 - 40) brings it back. There is no
    // saturation or flush to 0 here, so callers must stay in the real's range.
    const long double m = std::frexp(x, &e);
    return double(std::ldexp(std::round(std::ldexp(m, 40)), e - 40));
}

TEST(Real48StoreSweep, MatchesTheLibraryOnRaceValues) {
    uint64_t state = 0x13198a2e03707344ull;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Bit 63 is set for a full 64-bit significand; the exponent spans -20 to 17, so x lies
        // between 2^-20 and 2^18.
        long double x = std::ldexp(static_cast<long double>(state | uint64_t(1) << 63), int(state % 38) - 20 - 63);
        if (i % 3 == 0) {  // an exact tie at 40 bits
            unsigned char raw[sizeof x];
            std::memcpy(raw, &x, sizeof x);
            uint64_t m;
            std::memcpy(&m, raw, sizeof m);
            // Of 64 bits the store drops 24. Clearing them and setting the highest of them leaves
            // exactly half a step, which random bits would almost never hit.
            m = (m & ~uint64_t(0xffffff)) | 0x800000;
            std::memcpy(raw, &m, sizeof m);
            std::memcpy(&x, raw, sizeof x);
        }
        // Every second value against every third above, so ties and ordinary values both come with
        // either sign.
        if (i % 2 == 0) x = -x;
        ASSERT_EQ(Real48(fromNative<Extended>(x)).toDouble(), storedByLibrary(x)) << std::hexfloat << double(x);
    }
}

#endif

struct BytesCase {
    double value;
    uint8_t bytes[6];
};

const BytesCase bytesCases[] = {
    {1.0, {0x81, 0, 0, 0, 0, 0}},
    {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
    {0.0, {0, 0, 0, 0, 0, 0}},
    {0.5, {0x80, 0, 0, 0, 0, 0}},
    {1.5, {0x81, 0, 0, 0, 0, 0x40}},
    {10.0, {0x84, 0, 0, 0, 0, 0x20}},
    {-20.0, {0x85, 0, 0, 0, 0, 0xa0}},
    {1 + 0x1p-39, {0x81, 0x01, 0, 0, 0, 0}},
    {0x1.5555555556p-2, {0x7f, 0xab, 0xaa, 0xaa, 0xaa, 0x2a}},  // 1/3 stored
    {0x1p-128, {0x01, 0, 0, 0, 0, 0}},
    {largest, {0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}},
    {-largest, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.value; }

class Real48Bytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(Real48Bytes, AreTheStoredBytes) {
    const BytesCase& c = GetParam();
    uint8_t out[6];
    Real48(Extended(c.value)).toBytes(out);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], c.bytes[i]) << "byte " << i << " of " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Table, Real48Bytes, ::testing::ValuesIn(bytesCases));

// In the table 1/3 is already written with 40 bits; here the quotient has the full extended width
// and the store has to round it to the same bytes.
TEST(Real48BytesOfThird, ComesFromTheDivision) {
    uint8_t out[6];
    Real48(Extended(1) / Extended(3)).toBytes(out);
    const uint8_t expected[6] = {0x7f, 0xab, 0xaa, 0xaa, 0xaa, 0x2a};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << "byte " << i;
}

// A whole number from a + b (exact in extended precision).
struct WholeCase {
    const char* name;
    double a, b;
    int32_t rounded;    // roundToPixel
    int32_t truncated;  // truncateToInt
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

// At 2.5 the last extended bit is worth 2^-62, so those neighbours are the closest a value can
// come to the tie. As a double, -3 + 2^-62 would be -3 and truncate to -3, not -2.
const WholeCase wholeCases[] = {
    {"0.5 to even 0", 0.5, 0, 0, 0},
    {"1.5 to even 2", 1.5, 0, 2, 1},
    {"2.5 to even 2", 2.5, 0, 2, 2},
    {"-0.5 to even 0", -0.5, 0, 0, 0},
    {"-1.5 to even -2", -1.5, 0, -2, -1},
    {"-2.5 to even -2", -2.5, 0, -2, -2},
    {"619.5 to even 620", 619.5, 0, 620, 619},
    {"618.5 to even 618", 618.5, 0, 618, 618},
    {"just above a half", 0.5, 0x1p-60, 1, 0},
    {"just below 2.5", 2.5, -0x1p-62, 2, 2},
    {"just above 2.5", 2.5, 0x1p-62, 3, 2},
    {"just below 0.5", 0.5, -0x1p-64, 0, 0},
    {"-0.9", -0.9, 0, -1, 0},
    {"49.99", 49.99, 0, 50, 49},
    {"-20.2", -20.2, 0, -20, -20},
    {"50", 50, 0, 50, 50},
    {"just below 1", 1, -0x1p-64, 1, 0},
    {"just below -3", -3, 0x1p-62, -3, -2},
    {"tiny", 1e-300, 0, 0, 0},
    {"zero", 0, 0, 0, 0},
    {"negative zero", -0.0, -0.0, 0, 0},
    {"large positive saturates", 1e10, 0, INT32_MAX, INT32_MAX},
    {"large negative saturates", -1e10, 0, INT32_MIN, INT32_MIN},
    {"the int32 minimum", -2147483648.0, 0, INT32_MIN, INT32_MIN},
    {"the int32 maximum", 2147483647.0, 0, INT32_MAX, INT32_MAX},
};

class WholeNumber : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumber, RoundsToEvenAndTruncatesTowardZero) {
    const WholeCase& c = GetParam();
    const Extended x = ext(c.a) + ext(c.b);
    EXPECT_EQ(roundToPixel(x), c.rounded);
    EXPECT_EQ(truncateToInt(x), c.truncated);
}

INSTANTIATE_TEST_SUITE_P(Table, WholeNumber, ::testing::ValuesIn(wholeCases));

TEST(WholeNumberHalves, OverTheScreenRoundToEven) {
    for (int32_t n = -700; n <= 700; ++n) {
        // Halving is exact in binary, so these are true ties.
        const Extended half = Extended(2 * n + 1) / Extended(2);  // n + 0.5
        // For an odd negative n the remainder is -1, so the test is against 0. n = -3 is -2.5 and
        // goes to -2, which is n + 1.
        EXPECT_EQ(roundToPixel(half), n % 2 == 0 ? n : n + 1) << n;
        // Toward zero means up for a negative half: -2.5 gives -2, while 2.5 gives 2.
        EXPECT_EQ(truncateToInt(half), n < 0 ? n + 1 : n) << n;
    }
}

}  // namespace
