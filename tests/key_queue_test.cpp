// The key queue: order, extended keys as two codes, the PC buffer's cap during pauses.
#include "platform/key_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> drain() {
    std::vector<int> codes;
    while (keyQueued()) codes.push_back(takeKey());
    return codes;
}

class KeyQueue : public ::testing::Test {
protected:
    void SetUp() override { clearKeyQueue(); }
    void TearDown() override {
        capKeyQueue(false);
        clearKeyQueue();
    }
};

TEST_F(KeyQueue, KeepsOrderAndSplitsExtendedKeys) {
    postKey(plainKey('a'));
    postKey(extendedKey(72));
    postKey(plainKey(27));
    EXPECT_EQ(drain(), (std::vector<int>{'a', 0, 72, 27}));
}

TEST_F(KeyQueue, ScanCodeStillWaitsAfterTheLeadCode) {
    postKey(extendedKey(59));
    EXPECT_EQ(takeKey(), 0);
    EXPECT_TRUE(keyQueued());
    dropPendingScanCode();
    EXPECT_FALSE(keyQueued());
}

TEST_F(KeyQueue, CapsAtFifteenKeystrokesOnlyWhileCapped) {
    capKeyQueue(true);
    for (int i = 0; i < 20; ++i) postKey(extendedKey(uint8_t(i)));
    capKeyQueue(false);
    postKey(plainKey('x'));  // after the pause nothing is dropped
    const std::vector<int> codes = drain();
    ASSERT_EQ(codes.size(), 2u * keyBufferSize + 1);
    EXPECT_EQ(codes[2 * keyBufferSize - 1], keyBufferSize - 1);
    EXPECT_EQ(codes.back(), 'x');

    for (int i = 0; i < 500; ++i) postKey(plainKey('p'));  // pasted text arrives whole
    EXPECT_EQ(drain().size(), 500u);
}

TEST_F(KeyQueue, CountsWaitingKeystrokesAndForgetsThemAll) {
    postKey(plainKey('a'));
    postKey(extendedKey(72));
    EXPECT_EQ(queuedKeyCount(), 2);
    EXPECT_EQ(takeKey(), 'a');
    EXPECT_EQ(takeKey(), 0);
    EXPECT_EQ(queuedKeyCount(), 0);  // the second code is part of a keystroke already taken
    EXPECT_TRUE(keyQueued());
    postKey(plainKey('b'));
    clearKeyQueue();
    EXPECT_FALSE(keyQueued());
    EXPECT_EQ(queuedKeyCount(), 0);
}

TEST_F(KeyQueue, EscapeFirstGoesAheadOfQueuedKeys) {
    postKey(plainKey('1'));
    postEscapeFirst();
    EXPECT_EQ(drain(), (std::vector<int>{27, '1'}));
}

// A paused race forgets what was typed meanwhile and notes an Escape among
// it; the scan code 27 of an extended key is no Escape.
TEST_F(KeyQueue, DropsTheKeysAfterACountAndNotesAnEscape) {
    postKey(plainKey('a'));
    postKey(extendedKey(27));
    const int before = queuedKeyCount();
    EXPECT_EQ(before, 2);
    postKey(plainKey('b'));
    postKey(extendedKey(27));
    EXPECT_FALSE(dropKeysAfter(before));
    postKey(plainKey('c'));
    postKey(plainKey(keyEscape));
    postKey(plainKey('d'));
    EXPECT_TRUE(dropKeysAfter(before));
    EXPECT_FALSE(dropKeysAfter(before));
    EXPECT_EQ(drain(), (std::vector<int>{'a', 0, 27}));
}

}  // namespace
