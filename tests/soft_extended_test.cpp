// Software extended precision: bit for bit the x87's results, checked against
// the machine's own long double where that is the x87 format, and against
// known results everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "race/extended.h"

namespace {

// An extended value as it lies in memory: sign and biased exponent, significand.
struct Bits {
    // Bit 15 is the sign, the low 15 bits are the exponent plus 16383. For 1.0 this is 0x3fff.
    uint16_t signExponent;
    // The leading 1 is stored, unlike in a double: 1.0 is 0x8000000000000000. The comparison below
    // is of bits, so -0 differs from +0, and a NaN equals itself.
    uint64_t significand;
    bool operator==(const Bits&) const = default;
};

// Prints 1.0 as 3fff:8000000000000000. The cast is there because uint64_t need not be the type
// that %llx expects.
void PrintTo(const Bits& b, std::ostream* os) {
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016llx", b.signExponent, static_cast<unsigned long long>(b.significand));
    *os << text;
}

// The top bit of the significand, not the exponent, tells a normal number from a denormal or zero,
// which are stored with the biased exponent 0. For 1/45 the exponent is -6, giving 16383 - 6 =
// 0x3ff9.
Bits bitsOf(const SoftExtended& x) {
    int32_t biased = x.exponent == SoftExtended::nonFiniteExponent ? 0x7fff
                     : (x.significand >> 63) != 0                 ? x.exponent + 16383
                                                                  : 0;
    return {uint16_t((x.negative ? 0x8000 : 0) | biased), x.significand};
}

// The inverse of bitsOf. A biased exponent of 0 becomes minExponent, and the significand is taken
// over unshifted, so a denormal keeps its leading zeros.
SoftExtended fromBits(Bits b) {
    SoftExtended x;
    x.negative = (b.signExponent & 0x8000) != 0;
    const int32_t biased = b.signExponent & 0x7fff;
    x.exponent = biased == 0x7fff ? SoftExtended::nonFiniteExponent
                 : biased == 0    ? SoftExtended::minExponent
                                  : biased - 16383;
    x.significand = b.significand;
    return x;
}

// Infinity is the non-finite value whose significand has just the top bit set; any other
// significand makes it a NaN.
bool isNaN(const SoftExtended& x) {
    return x.exponent == SoftExtended::nonFiniteExponent && x.significand != uint64_t(1) << 63;
}

// Results of the machine-independent table below, as the x87 gives them.
struct KnownCase {
    const char* name;
    // A plain function pointer, so the table's lambdas cannot capture anything. The arithmetic
    // runs inside the test, not while the table is being built.
    SoftExtended (*compute)();
    Bits expected;
};

void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.name; }

SoftExtended s(int32_t v) { return SoftExtended(v); }

// The last bit of 1 is worth 2^-63, so adding 2^-64 is a tie and goes back to the even 1, while 3
// * 2^-64 is one and a half units and goes up to 2. For 1/3 the bits cut off begin 10 and are
// above half, hence the final b; for 10/3 they begin 01 and are dropped.
const KnownCase knownCases[] = {
    {"1/45", [] { return s(1) / s(45); }, {0x3ff9, 0xb60b60b60b60b60b}},
    {"-(1/45)", [] { return -(s(1) / s(45)); }, {0xbff9, 0xb60b60b60b60b60b}},
    {"44*(1/45)", [] { return s(44) * (s(1) / s(45)); }, {0x3ffe, 0xfa4fa4fa4fa4fa4f}},
    {"45*(1/45) just below 1", [] { return s(45) * (s(1) / s(45)); }, {0x3ffe, 0xffffffffffffffff}},
    {"1/7/200", [] { return s(1) / s(7) / s(200); }, {0x3ff4, 0xbb3ee721a54d880c}},
    {"65521/7/400", [] { return s(65521) / s(7) / s(400); }, {0x4003, 0xbb33ee721a54d881}},
    {"1/3 rounds up", [] { return s(1) / s(3); }, {0x3ffd, 0xaaaaaaaaaaaaaaab}},
    {"10/3 rounds down", [] { return s(10) / s(3); }, {0x4000, 0xd555555555555555}},
    {"double 0.1 widened", [] { return SoftExtended(0.1); }, {0x3ffb, 0xccccccccccccd000}},
    {"1 + 2^-64 ties to even 1", [] { return s(1) + SoftExtended(0x1p-64); }, {0x3fff, 0x8000000000000000}},
    {"1 + 3 * 2^-64 ties to even up", [] { return s(1) + SoftExtended(0x3p-64); }, {0x3fff, 0x8000000000000002}},
    {"1 - 2^-64 exact", [] { return s(1) - SoftExtended(0x1p-64); }, {0x3ffe, 0xffffffffffffffff}},
    {"x - x is +0", [] { return s(-7) - s(-7); }, {0x0000, 0}},
    {"-0 + -0 is -0", [] { return -s(0) + -s(0); }, {0x8000, 0}},
    {"-3 * 0 is -0", [] { return s(-3) * s(0); }, {0x8000, 0}},
};

class SoftExtendedKnown : public ::testing::TestWithParam<KnownCase> {};

// Comparing bits and not values is what lets the signed zero rows fail on a wrong sign.
TEST_P(SoftExtendedKnown, GivesTheX87Result) { EXPECT_EQ(bitsOf(GetParam().compute()), GetParam().expected); }

// Stands outside the long double condition below, so these rows also run on machines without the
// x87 format.
INSTANTIATE_TEST_SUITE_P(Table, SoftExtendedKnown, ::testing::ValuesIn(knownCases));

TEST(SoftExtendedConvert, IntegersAreExact) {
    for (int32_t v : {0, 1, -1, 2, 45, 619, -620, 65521, INT32_MAX, INT32_MIN, INT32_MIN + 1}) {
        const SoftExtended x(v);
        // A double holds each 32-bit integer exactly, so a difference here is the conversion's and
        // not due to rounding.
        EXPECT_EQ(x.toDouble(), double(v)) << v;
        // The comparison above cannot see this: as doubles, -0 and 0 are equal.
        EXPECT_FALSE(x.negative && v == 0);
    }
}

#if LDBL_MANT_DIG == 64

// Bytes 0 to 7 hold the significand and bytes 8 and 9 the sign and exponent, low byte first. The
// bytes after them are padding with no defined contents, so the whole object must not be compared.
Bits bitsOf(long double x) {
    unsigned char raw[sizeof x];
    std::memcpy(raw, &x, sizeof x);
    Bits b{};
    std::memcpy(&b.significand, raw, sizeof b.significand);
    b.signExponent = uint16_t(raw[8] | raw[9] << 8);
    return b;
}

// Builds the value byte by byte, so no conversion can round it or reject an unusual pattern. The
// padding is zeroed.
long double nativeOf(Bits b) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &b.significand, sizeof b.significand);
    raw[8] = uint8_t(b.signExponent);
    raw[9] = uint8_t(b.signExponent >> 8);
    long double x;
    std::memcpy(&x, raw, sizeof x);
    return x;
}

SoftExtended softOf(long double x) { return fromBits(bitsOf(x)); }

// Every operation on a and b, soft against native, bit for bit.
void expectSameResults(long double a, long double b) {
    const SoftExtended sa = softOf(a), sb = softOf(b);
    // Adds the bits of both operands to any failure below; a decimal print could show two
    // different operands alike.
    SCOPED_TRACE(::testing::Message() << "a = " << ::testing::PrintToString(bitsOf(a))
                                      << ", b = " << ::testing::PrintToString(bitsOf(b)));
    // On the left the software result goes through its own bitsOf, on the right the machine's goes
    // through the long double overload.
    EXPECT_EQ(bitsOf(sa + sb), bitsOf(a + b)) << "a + b";
    EXPECT_EQ(bitsOf(sa - sb), bitsOf(a - b)) << "a - b";
    EXPECT_EQ(bitsOf(sa * sb), bitsOf(a * b)) << "a * b";
    EXPECT_EQ(bitsOf(sa / sb), bitsOf(a / b)) << "a / b";
    // Division is tried both ways round here; the other operations get the swapped order only if
    // the caller passes it.
    EXPECT_EQ(bitsOf(sb / sa), bitsOf(b / a)) << "b / a";
    EXPECT_EQ(bitsOf(-sa), bitsOf(-a)) << "-a";
    EXPECT_EQ(sa == sb, a == b) << "a == b";
    EXPECT_EQ(sa < sb, a < b) << "a < b";
    EXPECT_EQ(sa > sb, a > b) << "a > b";
    EXPECT_EQ(sa <= sb, a <= b) << "a <= b";
    EXPECT_EQ(sa >= sb, a >= b) << "a >= b";
    const double da = sa.toDouble(), dn = double(a);
    // Compared as memory, which tells -0 from 0 and lets equal NaNs match.
    EXPECT_EQ(std::memcmp(&da, &dn, sizeof da), 0) << "toDouble " << da << " against " << dn;
}

struct Pair {
    const char* name;
    long double a, b;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }

// The L suffix makes this a long double division; 1.0 / 45 would carry only 53 bits.
const long double fortyFifth = 1.0L / 45;
// 64 one bits. Its last bit is worth 1, so adding 0.5 is a tie, and the carry runs through the
// whole significand to 2^64.
const long double max64 = 0x1p64L - 1;

// Below 1 the spacing is 2^-64, so 1 - 2^-65 is a tie that goes back to 1. Anything more, even the
// far bit 2^-128, has to tip it to 1 - 2^-64, so bits shifted out of reach must still count. (1 +
// 2^-32) squared is 1 + 2^-31 + 2^-64, a tie in the product. Half of the smallest denormal,
// 2^-16445, is a tie as well and goes to zero.
const Pair trickyPairs[] = {
    {"1 and 2^-64: tie to even", 1, 0x1p-64L},
    {"1 and 3*2^-64: tie up to even", 1, 0x3p-64L},
    {"2^64-1 and 0.5: carry out of rounding", max64, 0.5L},
    {"2^64-1 and -0.5: tie below", max64, -0.5L},
    {"2^64-1 and 2^64-1", max64, max64},
    {"1 and just below 1: cancellation", 1, -(1 - 0x1p-64L)},
    {"1+2^-63 and -1", 1 + 0x1p-63L, -1},
    {"1 and -2^-65: tie back to 1", 1, -0x1p-65L},
    {"1 and -2^-66", 1, -0x1p-66L},
    {"1 and just over -2^-65", 1, -(0x1p-65L + 0x1p-100L)},
    {"1 and -2^-65 with a last bit beyond the window", 1, -(0x1p-65L + 0x1p-128L)},
    {"1 and -2^-200: far apart", 1, -0x1p-200L},
    {"3 and 3", 3, 3},
    {"x and -x", 619.5L, -619.5L},
    {"0.5 and 619.5", 0.5L, 619.5L},
    {"619.5 and -0.5", 619.5L, -0.5L},
    {"45 and 1/45", 45, fortyFifth},
    {"1/45 and -1/45", fortyFifth, -fortyFifth},
    {"1 and 45", 1, 45},
    {"1/7 and 200", 1.0L / 7, 200},
    {"65521 and 7", 65521, 7},
    {"50 and 1/1400", 50, 1.0L / 1400},
    {"1+2^-32 squared: product tie", 1 + 0x1p-32L, 1 + 0x1p-32L},
    {"1+2^-63 squared", 1 + 0x1p-63L, 1 + 0x1p-63L},
    {"2^64-1 over 2^63+1", max64, 0x1p63L + 1},
    {"1e5 and 1e-6", 1e5L, 1e-6L},
    {"1e-6 and nearly -1e-6", 1e-6L, -1e-6L * (1 + 0x1p-63L)},
    {"0 and -0", 0.0L, -0.0L},
    {"-0 and -0", -0.0L, -0.0L},
    {"0 and 5", 0.0L, 5},
    {"-0 and -5", -0.0L, -5},
    {"smallest normal and 0.5: denormal", 0x1p-16382L, 0.5L},
    {"denormal and 3", 0x3p-16400L, 3},
    {"denormal tie", 0x3p-16446L, 0.5L},
    {"smallest denormal and 0.5", 0x1p-16445L, 0.5L},
    {"a product just over half the smallest denormal", 0x1p-8000L + 0x1p-8063L, 0x1p-8446L - 0x1p-8510L},
    {"near the top and 2: overflow", 0x1p16383L, 2},
    {"infinity and 1", HUGE_VALL, 1},
    {"infinity and -infinity", HUGE_VALL, -HUGE_VALL},
    {"1 and 0: division by zero", 1, 0.0L},
};

class SoftExtendedTricky : public ::testing::TestWithParam<Pair> {};

TEST_P(SoftExtendedTricky, MatchesTheMachine) {
    const Pair& p = GetParam();
    expectSameResults(p.a, p.b);
    expectSameResults(p.b, p.a);
}

INSTANTIATE_TEST_SUITE_P(Table, SoftExtendedTricky, ::testing::ValuesIn(trickyPairs));

TEST(SoftExtendedNaN, ZeroOverZeroAndInfinityTimesZero) {
    // The machine computes them: clang folds a constant 0/0 to a NaN of the other sign.
    volatile long double zero = 0.0L;
    volatile long double infinity = HUGE_VALL;
    // Comparing bits checks the sign and payload of the resulting NaN, which a comparison of
    // values could not.
    EXPECT_EQ(bitsOf(softOf(0.0L) / softOf(0.0L)), bitsOf(zero / zero));
    EXPECT_EQ(bitsOf(softOf(HUGE_VALL) * softOf(0.0L)), bitsOf(infinity * zero));
    const SoftExtended nan = softOf(std::numeric_limits<long double>::quiet_NaN());
    EXPECT_TRUE(isNaN(nan + SoftExtended(1)));
    EXPECT_FALSE(nan == nan);
    // With a NaN all four order comparisons are false, so >= cannot be written as "not less".
    EXPECT_FALSE(nan < SoftExtended(1) || nan > SoftExtended(1) || nan <= nan || nan >= nan);
    EXPECT_TRUE(std::isnan(nan.toDouble()));
}

// A deterministic stream of operands of the kinds the race forms.
class OperandStream {
public:
    // An xorshift step followed by a multiplication. State 0 would stay 0 for good, but each step
    // can be undone, so the nonzero start never gets there. The start is fixed, so a failing test
    // fails on the same operands again.
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545f4914f6cdd1dull;
    }

    long double operand() {
        const uint64_t r = next();
        const bool negative = (r & 1) != 0;
        // From -20 to 17, that is from about 1e-6 to 1.3e5.
        const int exponent = int((r >> 1) % 38) - 20;  // 1e-6 to 1e5
        long double v;
        switch ((r >> 8) % 5) {
            case 0:  // any 64-bit significand
                // The top bit is forced on, so the significand fills 64 bits, and scaling by
                // exponent - 63 puts the value between 2^exponent and twice that, without
                // rounding.
                v = std::ldexp(static_cast<long double>(next() | uint64_t(1) << 63), exponent - 63);
                break;
            case 1:  // a stored real: a 40-bit significand
                // Shifting by 24 leaves 40 bits, the highest of which is forced on.
                v = std::ldexp(static_cast<long double>((next() >> 24) | uint64_t(1) << 39), exponent - 39);
                break;
            case 2:  // a whole number of pixels, degrees or levels
                v = static_cast<long double>(int((r >> 16) % 1400) - 700);
                break;
            case 3:  // a fraction like 1/45 or 1/R/200
                // The numerator is 1 to 90 and the divisor 1 to 3000, so there is no division by
                // zero.
                v = static_cast<long double>(int((r >> 16) % 90) + 1) / static_cast<long double>(int((r >> 24) % 3000) + 1);
                break;
            default: {  // the previous operand a few units off, for cancellation
                Bits b = bitsOf(last_);
                // Moves the last operand by -8 to +7 units of its last place.
                const uint64_t nudged = b.significand + (r >> 16) % 16 - 8;
                // Near a power of two the step can wrap and clear the top bit: 0x8000000000000000
                // - 8 does. That is no valid normal number, so the last operand is then repeated
                // unchanged, as it is when it was zero.
                if ((b.signExponent & 0x7fff) != 0 && (nudged >> 63) != 0) b.significand = nudged;
                v = nativeOf(b);
                break;
            }
        }
        // Stored before the sign is applied, so the next operand may be nearly equal with either
        // sign, which makes both sums and differences cancel.
        last_ = v;
        return negative ? -v : v;
    }

private:
    uint64_t state_ = 0x9e3779b97f4a7c15ull;
    long double last_ = 1;
};

TEST(SoftExtendedSweep, MatchesTheMachineOnRaceOperands) {
    OperandStream stream;
    for (int i = 0; i < 20000; ++i) {
        // Drawn in separate statements to fix their order; as arguments of one call they could be
        // drawn either way round.
        const long double a = stream.operand();
        const long double b = stream.operand();
        expectSameResults(a, b);
        if (HasFailure()) break;  // one pair's trace is enough
    }
}

TEST(SoftExtendedSweep, MatchesTheMachineOnAnyFiniteBits) {
    OperandStream stream;
    for (int i = 0; i < 20000; ++i) {
        // Exponents 1 to 0x7ffe with the top bit set: normal finite numbers, without zero,
        // infinity or NaN.
        Bits a{uint16_t(stream.next() % 0x7ffe + 1), stream.next() | uint64_t(1) << 63};
        Bits b{uint16_t(stream.next() % 0x7ffe + 1), stream.next() | uint64_t(1) << 63};
        // Every other pair gets exponents at most 70 apart. Over the full range they would rarely
        // be close enough for the smaller operand to affect the sum. A result that leaves the 15
        // bits wraps to the other end of the range, and the mask and clamp below keep it usable.
        if (i % 2 == 0) b.signExponent = uint16_t((a.signExponent & 0x7fff) + (stream.next() % 140) - 70);
        if (stream.next() % 2) b.signExponent ^= 0x8000;
        const int biased = std::clamp(b.signExponent & 0x7fff, 1, 0x7ffe);  // no pseudo-denormal, no NaN
        b.signExponent = uint16_t((b.signExponent & 0x8000) | biased);
        expectSameResults(nativeOf(a), nativeOf(b));
        if (HasFailure()) break;
    }
}

// A significand with the top bit and at most three more bits set.
uint64_t sparseSignificand(OperandStream& stream) {
    // Random full significands almost never give a product exactly halfway between two results;
    // with so few bits set, ties are common.
    uint64_t m = uint64_t(1) << 63;
    const uint64_t r = stream.next();
    for (int k = 0; k < int(r % 4); ++k) m |= uint64_t(1) << (r >> (8 + 6 * k) & 63);
    return m;
}

TEST(SoftExtendedSweep, MatchesTheMachineAtTheDenormalEdge) {
    OperandStream stream;
    for (int i = 0; i < 20000; ++i) {
        // Products and quotients from just above the smallest normal to below the smallest denormal.
        const int32_t ea = -8191 - int32_t(stream.next() % 40);
        // Makes ea + eb run from -16380 down to -16449. The smallest normal number is 2^-16382 and
        // the smallest denormal 2^-16445, so products fall on both sides of each.
        const int32_t eb = -16382 - ea - int32_t(stream.next() % 70) + 2;
        const Bits a{uint16_t(ea + 16383), sparseSignificand(stream)};
        const Bits b{uint16_t(eb + 16383), sparseSignificand(stream)};
        // Has the exponent -eb, so a / c lands in the same range as a * b. Odd rounds make it
        // negative.
        const Bits c{uint16_t(16383 - eb + (i & 1 ? 0x8000 : 0)), sparseSignificand(stream)};
        expectSameResults(nativeOf(a), nativeOf(b));
        expectSameResults(nativeOf(a), nativeOf(c));
        if (HasFailure()) break;
    }
}

TEST(SoftExtendedConvert, DoublesAreExactBothWays) {
    OperandStream stream;
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 619.5, 1e-6, 1e5, DBL_MIN, DBL_MAX, DBL_TRUE_MIN,
                                  -DBL_TRUE_MIN, DBL_MIN / 3, HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 5000; ++i) {
        uint64_t bits = stream.next();
        // An exponent field of 0x7ff means infinity or NaN. Flipping its top bit makes it 0x3ff, a
        // finite number; the infinities are listed by hand above.
        if ((bits >> 52 & 0x7ff) == 0x7ff) bits ^= uint64_t(1) << 62;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
    }
    for (double d : values) {
        const SoftExtended x(d);
        EXPECT_EQ(bitsOf(x), bitsOf(static_cast<long double>(d))) << d;
        const double back = x.toDouble();
        // The bytes have to match, so a lost sign of -0.0 is noticed.
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << d;
    }
}

TEST(SoftExtendedConvert, ToDoubleRoundsLikeTheMachine) {
    OperandStream stream;
    // Exponents around the double's normal, denormal and overflow edges.
    const int edges[] = {0, -1022, -1023, -1030, -1074, -1075, -1076, 1023, 1024};
    for (int i = 0; i < 20000; ++i) {
        // Up to 2 either side of an edge. At -1075, for instance, values lie between half the
        // smallest double denormal and all of it.
        const int32_t e = edges[i % 9] + int(stream.next() % 5) - 2;
        Bits b{uint16_t(e + 16383), stream.next() | uint64_t(1) << 63};
        // A double keeps 53 of the 64 bits. Of the 11 dropped, only the highest is set here, which
        // is exactly half a unit.
        if (i % 4 == 0) b.significand = (b.significand & ~uint64_t(0x7ff)) | 0x400;  // a tie at 53 bits
        // Sets the upper 54 bits: the 53 kept are all ones and the part dropped is at least half,
        // so rounding carries out into the next power of two.
        if (i % 7 == 0) b.significand |= ~uint64_t(0x3ff);  // rounds up with a carry into the exponent
        if (i % 3 == 0) b.signExponent |= 0x8000;
        const double soft = fromBits(b).toDouble(), native = double(nativeOf(b));
        ASSERT_EQ(std::memcmp(&soft, &native, sizeof soft), 0) << ::testing::PrintToString(b);
    }
}

TEST(SoftExtendedConvert, IntegersMatchTheMachine) {
    OperandStream stream;
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = int32_t(uint32_t(stream.next()));
        ASSERT_EQ(bitsOf(SoftExtended(v)), bitsOf(static_cast<long double>(v))) << v;
    }
    // Tested by name since random draws would hardly hit it: its magnitude 2^31 does not fit an
    // int32_t, so a conversion that negates first would overflow.
    EXPECT_EQ(bitsOf(SoftExtended(INT32_MIN)), bitsOf(static_cast<long double>(INT32_MIN)));
}

#endif

}  // namespace
