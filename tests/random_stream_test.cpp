// The simulator's random stream reader: values by value, and a refusal whose
// message shows no byte of the file that a terminal would act on.
#include "sim/random_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The digits decide, not their layout: leading zeros are dropped, so "007" is 7, and a space, CR
// LF, a tab or a final newline all separate. 4294967295 is 2^32 - 1, the largest value taken.
TEST(RandomStream, ReadsValuesByValue) {
    RandomStream stream{};
    std::string error;
    ASSERT_TRUE(parseRandomStream("007 4294967295\r\n\t0\n", stream, error)) << error;
    EXPECT_EQ(stream.values, (std::vector<uint32_t>{7, 4294967295u, 0}));
}

struct RefusalCase {
    const char* name;
    std::string text;
    std::string message;
};

// GoogleTest finds this by argument lookup and shows the case name on a failure instead of the raw
// bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RandomStreamRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(RandomStreamRefusal, NamesTheValuePrintably) {
    const RefusalCase& c = GetParam();
    RandomStream stream{};
    std::string error;
    ASSERT_FALSE(parseRandomStream(c.text, stream, error));
    EXPECT_EQ(error, c.message);
}

// Values are counted from 1, so the second token is value 2. 4294967296 is 2^32, one past the
// limit. A token of 100 nines is shown as its first 40 and three dots.
INSTANTIATE_TEST_SUITE_P(
    Cases, RandomStreamRefusal,
    testing::Values(
        RefusalCase{"PastTheLimit", "1 4294967296",
                    "random stream value 2 (\"4294967296\") is not an unsigned decimal number below 2^32"},
        RefusalCase{"ControlBytesAsHex", "80 \x12\x1b[2J",
                    "random stream value 2 (\"\\x12\\x1b[2J\") is not an unsigned decimal number below 2^32"},
        RefusalCase{"LongTokenCutShort", std::string(100, '9'),
                    "random stream value 1 (\"" + std::string(40, '9') +
                        "...\") is not an unsigned decimal number below 2^32"}));

}  // namespace
