/*
 * Feeds parseNumberToken a table of tokens, each paired with the number it must give, or with
 * nullopt where the token must be refused. Each row runs as its own test, so one wrong row leaves
 * the others still checked.
 */
#include "platform/number_token.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct NumberCase {
    const char* token;
    std::optional<int32_t> value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.token << '"'; }

class NumberToken : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberToken, ParsesOrRejects) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(parseNumberToken(c.token), c.value) << "token \"" << c.token << "\"";
}

// Decimal tokens reach 2147483647 either way, so -2147483648 is refused although an int32_t holds
// it. Hexadecimal ones may fill all 32 bits and wrap: $ffffffff gives -1. One sign may stand
// before the $, as in -$10.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberToken,
    ::testing::Values(NumberCase{"0", 0}, NumberCase{"42", 42}, NumberCase{"+5", 5}, NumberCase{"-1", -1},
                      NumberCase{"007", 7}, NumberCase{"2147483647", 2147483647}, NumberCase{"2147483648", std::nullopt},
                      NumberCase{"-2147483647", -2147483647}, NumberCase{"-2147483648", std::nullopt},
                      NumberCase{"99999999999", std::nullopt}, NumberCase{"$1E", 30}, NumberCase{"$1e", 30},
                      NumberCase{"$FFFF", 65535}, NumberCase{"$ffffffff", -1}, NumberCase{"$80000000", INT32_MIN},
                      NumberCase{"$100000000", std::nullopt}, NumberCase{"-$10", -16}, NumberCase{"$", std::nullopt},
                      NumberCase{"$1G", std::nullopt}, NumberCase{"+", std::nullopt}, NumberCase{"-", std::nullopt},
                      NumberCase{"12abc", std::nullopt}, NumberCase{"abc", std::nullopt}, NumberCase{"1.5", std::nullopt},
                      NumberCase{"+-1", std::nullopt}, NumberCase{"1E", std::nullopt}));

}  // namespace
