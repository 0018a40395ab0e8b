// The invite code: its alphabet, the typed form and the shown form, the
// check value the game sends with its connect, and the random codes.
#include <gtest/gtest.h>

#include <set>

#include "lobby/invite_code.h"

TEST(InviteCode, AlphabetHasNoLookAlikes) {
    const std::set<char> signs(inviteAlphabet.begin(), inviteAlphabet.end());
    EXPECT_EQ(signs.size(), inviteAlphabet.size());
    for (char lookAlike : std::string("0O1IL")) EXPECT_EQ(signs.count(lookAlike), 0u) << lookAlike;
    uint64_t count = 1;
    for (uint32_t n = 0; n < inviteSigns; ++n) count *= inviteAlphabet.size();
    EXPECT_EQ(count, inviteCodeCount);
}

TEST(InviteCode, ShownFormReadsBack) {
    const uint32_t numbers[] = {0, 1, 30, 31, 29791, 123456789, inviteCodeCount / 2, inviteCodeCount - 1};
    for (uint32_t number : numbers) {
        const std::string shown = formatInviteCode(number);
        ASSERT_EQ(shown.size(), 7u) << shown;
        EXPECT_EQ(shown[3], '-') << shown;
        uint32_t back = 0;
        ASSERT_TRUE(parseInviteCode(shown, back)) << shown;
        EXPECT_EQ(back, number) << shown;
    }
    EXPECT_EQ(formatInviteCode(0), "222-222");
    EXPECT_EQ(formatInviteCode(inviteCodeCount - 1), "ZZZ-ZZZ");
}

TEST(InviteCode, TypedFormIgnoresCaseDashesAndSpaces) {
    uint32_t expected = 0;
    ASSERT_TRUE(parseInviteCode("K7Q-X3M", expected));
    EXPECT_EQ(formatInviteCode(expected), "K7Q-X3M");
    for (const char* typed : {"k7q-x3m", "K7QX3M", "k7Q x3M", "K-7-Q-X-3-M", " K7Q - X3M ", "-k7qx3m-"}) {
        uint32_t code = 0;
        EXPECT_TRUE(parseInviteCode(typed, code)) << typed;
        EXPECT_EQ(code, expected) << typed;
    }
}

TEST(InviteCode, LookAlikesAndWrongLengthsAreRefused) {
    for (const char* typed : {"K7Q-X3O", "K7Q-X30", "K7Q-X31", "K7Q-X3I", "K7Q-X3L", "k7q-x3l", "k7q-x3o", "k7q-x3i",
                              "K7Q-X3", "K7Q-X3MM", "K7Q_X3M", "K7Q-X3!", "", "------", "K7Q-X3M\n", "K7Q\tX3M"}) {
        uint32_t code = 12345;
        EXPECT_FALSE(parseInviteCode(typed, code)) << typed;
        EXPECT_EQ(code, 12345u) << typed;
    }
}

TEST(InviteCode, TellsCodesFromAddresses) {
    struct Case {
        const char* typed;
        bool code;
    };
    const Case cases[] = {
        {"K7Q-X3M", true},    {"k7qx3m", true},        {"K7Q-X3O", true},  // a look-alike: refused as a code, not taken for a host
        {"192.168.1.20", false}, {"host.example:47360", false}, {"localhost", false},
        {"482913", false},  // six digits: the code of a join by address
        {"K7Q-X3M:47380", false},
        // Host names of six letters are no codes; a code of letters alone is typed as shown.
        {"router", false},    {"GATEWAY", false},      {"server", false},  {"KQX-ABC", true},
        {"234-567", true},    {"k7q x3m", true},       {"host12", true},   {"ab-cdef", false},
    };
    for (const Case& c : cases) EXPECT_EQ(looksLikeInviteCode(c.typed), c.code) << c.typed;
}

TEST(InviteCode, CheckValueIsFixedAndTellsCodesApart) {
    // Both sides compute it, so it must never change between versions.
    EXPECT_EQ(inviteCheckValue(0), 0xd1536f0du);
    std::set<uint32_t> values;
    for (uint32_t code = 0; code < 100000; ++code) {
        const uint32_t v = inviteCheckValue(code * 8871u % inviteCodeCount);
        values.insert(v);
    }
    EXPECT_EQ(values.size(), 100000u);
    EXPECT_NE(inviteCheckValue(1), inviteCheckValue(0) + 1);
}

TEST(InviteCode, NewCodesAreInRangeAndDoNotRepeat) {
    std::set<uint32_t> codes;
    std::set<char> firstSigns;
    for (int n = 0; n < 200; ++n) {
        const uint32_t code = newInviteCode();
        ASSERT_LT(code, inviteCodeCount);
        codes.insert(code);
        firstSigns.insert(formatInviteCode(code)[0]);
    }
    // 200 draws of 887 million: a repeat once in 44,000 runs; most first signs seen.
    EXPECT_EQ(codes.size(), 200u);
    EXPECT_GT(firstSigns.size(), 20u);
}
