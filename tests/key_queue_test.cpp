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
    postKey('a');
    postExtendedKey(72);
    postKey(27);
    EXPECT_EQ(drain(), (std::vector<int>{'a', 0, 72, 27}));
}

TEST_F(KeyQueue, ScanCodeStillWaitsAfterTheLeadCode) {
    postExtendedKey(59);
    EXPECT_EQ(takeKey(), 0);
    EXPECT_TRUE(keyQueued());
    dropPendingScanCode();
    EXPECT_FALSE(keyQueued());
}

TEST_F(KeyQueue, CapsAtFifteenKeystrokesOnlyWhileCapped) {
    capKeyQueue(true);
    for (int i = 0; i < 20; ++i) postExtendedKey(uint8_t(i));
    capKeyQueue(false);
    postKey('x');  // after the pause nothing is dropped
    const std::vector<int> codes = drain();
    ASSERT_EQ(codes.size(), 2u * keyBufferSize + 1);
    EXPECT_EQ(codes[2 * keyBufferSize - 1], keyBufferSize - 1);
    EXPECT_EQ(codes.back(), 'x');

    for (int i = 0; i < 500; ++i) postKey('p');  // pasted text arrives whole
    EXPECT_EQ(drain().size(), 500u);
}

TEST_F(KeyQueue, CountsWaitingCodesAndForgetsThemAll) {
    postKey('a');
    postExtendedKey(72);
    EXPECT_EQ(queuedKeyCount(), 2u);
    EXPECT_EQ(takeKey(), 'a');
    EXPECT_EQ(takeKey(), 0);
    EXPECT_EQ(queuedKeyCount(), 1u);  // the second code
    postKey('b');
    clearKeyQueue();
    EXPECT_FALSE(keyQueued());
    EXPECT_EQ(queuedKeyCount(), 0u);
}

TEST_F(KeyQueue, EscapeFirstGoesAheadOfQueuedKeys) {
    postKey('1');
    postEscapeFirst();
    EXPECT_EQ(drain(), (std::vector<int>{27, '1'}));
}

}  // namespace
