// The host's line for what the router said: one line that fits the text
// screen in either language, for every answer and the longest public
// address, naming the protocol and the address a friend outside joins at.
#include "game/host_reach.h"

#include <gtest/gtest.h>

#include "platform/text_screen.h"
#include "platform/texts.h"

namespace {

class HostRouterText : public testing::TestWithParam<Language> {
protected:
    void SetUp() override { useLanguage(GetParam()); }
    void TearDown() override { useLanguage(Language::german); }
};

TEST_P(HostRouterText, EveryAnswerIsOneLineThatFits) {
    PortMapping mapped{};
    mapped.state = MappingState::mapped;
    mapped.protocol = MappingProtocol::natpmp;
    mapped.publicAddress = 0xcb71ffffu;  // 203.113.255.255, the longest form
    mapped.publicPort = 65535;
    std::vector<PortMapping> answers{mapped};
    PortMapping pending{};
    pending.state = MappingState::pending;
    answers.push_back(pending);
    for (const MappingRefusal why : {MappingRefusal::noRouter, MappingRefusal::carrierNat, MappingRefusal::denied,
                                     MappingRefusal::lost, MappingRefusal::failed}) {
        PortMapping refused{};
        refused.state = MappingState::refused;
        refused.refusal = why;
        answers.push_back(refused);
    }
    for (const PortMapping& answer : answers) {
        const std::string line = hostRouterText(answer);
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_LE(line.size(), size_t(noteColumns)) << line;
        if (answer.state == MappingState::refused) {
            EXPECT_NE(line.find("--lobby"), std::string::npos) << line;
        }
    }
    const std::string shown = hostRouterText(mapped);
    EXPECT_NE(shown.find("203.113.255.255:65535"), std::string::npos) << shown;
    EXPECT_NE(shown.find("NAT-PMP"), std::string::npos) << shown;
    EXPECT_EQ(hostRouterText(PortMapping{}), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, HostRouterText, testing::Values(Language::german, Language::english));

}  // namespace
