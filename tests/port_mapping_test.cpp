// The port mapping without a router: which protocol's answer stands (the
// first mapping wins, the other is called off; refused only when both
// refuse, with the reason that tells most), what the routers' codes mean,
// which addresses a friend outside could reach, and the front driving two
// fake backends through a host's run: start, answers, renewal lost, removal.
#include <gtest/gtest.h>

#include "net/port_mapping.h"
#include "net/port_mapping_backend.h"

namespace {

using S = BackendStatus;
using R = MappingRefusal;
using P = MappingProtocol;

BackendAnswer answer(S status, R refusal = R::none) {
    BackendAnswer a;
    a.status = status;
    a.refusal = refusal;
    return a;
}

struct DecisionCase {
    const char* name;
    BackendAnswer natpmp, upnp;
    P winner;
    MappingState state;
    P protocol;
    R refusal;
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class PortMappingDecision : public testing::TestWithParam<DecisionCase> {};

TEST_P(PortMappingDecision, KeepsTheAnswerThatStands) {
    const DecisionCase& c = GetParam();
    const MappingDecision d = decidePortMapping(c.natpmp, c.upnp, c.winner);
    EXPECT_EQ(d.state, c.state);
    EXPECT_EQ(d.protocol, c.protocol);
    EXPECT_EQ(d.refusal, c.refusal);
}

INSTANTIATE_TEST_SUITE_P(Answers, PortMappingDecision, testing::Values(
    DecisionCase{"BothAsking", answer(S::pending), answer(S::pending), P::none, MappingState::pending, P::none, R::none},
    DecisionCase{"NatPmpMapsFirst", answer(S::mapped), answer(S::pending), P::none, MappingState::mapped, P::natpmp, R::none},
    DecisionCase{"NatPmpBeforeUpnp", answer(S::mapped), answer(S::mapped), P::none, MappingState::mapped, P::natpmp, R::none},
    DecisionCase{"UpnpWhileNatPmpSilent", answer(S::pending), answer(S::mapped), P::none, MappingState::mapped, P::upnp, R::none},
    DecisionCase{"UpnpAfterNatPmpRefused", answer(S::refused, R::noRouter), answer(S::mapped), P::none, MappingState::mapped, P::upnp, R::none},
    DecisionCase{"OneRefusedOtherAsking", answer(S::refused, R::carrierNat), answer(S::pending), P::none, MappingState::pending, P::none, R::none},
    DecisionCase{"CarrierNat", answer(S::refused, R::carrierNat), answer(S::refused, R::carrierNat), P::none, MappingState::refused, P::none, R::carrierNat},
    DecisionCase{"DeniedTellsMoreThanSilence", answer(S::refused, R::noRouter), answer(S::refused, R::denied), P::none, MappingState::refused, P::none, R::denied},
    DecisionCase{"CarrierTellsMoreThanDenied", answer(S::refused, R::denied), answer(S::refused, R::carrierNat), P::none, MappingState::refused, P::none, R::carrierNat},
    DecisionCase{"SilenceTellsMoreThanNoSocket", answer(S::refused, R::failed), answer(S::refused, R::noRouter), P::none, MappingState::refused, P::none, R::noRouter},
    DecisionCase{"OneNotAsked", answer(S::idle), answer(S::refused, R::denied), P::none, MappingState::refused, P::none, R::denied},
    DecisionCase{"NeitherAsked", answer(S::idle), answer(S::idle), P::none, MappingState::refused, P::none, R::noRouter},
    DecisionCase{"WinnerHolds", answer(S::idle), answer(S::mapped), P::upnp, MappingState::mapped, P::upnp, R::none},
    DecisionCase{"WinnerLost", answer(S::refused, R::lost), answer(S::idle), P::natpmp, MappingState::refused, P::none, R::lost},
    DecisionCase{"LoserMapsLate", answer(S::mapped), answer(S::refused, R::lost), P::upnp, MappingState::refused, P::none, R::lost},
    DecisionCase{"WinnerGone", answer(S::idle), answer(S::idle), P::natpmp, MappingState::refused, P::none, R::lost}));

TEST(PortMappingCodes, SayWhatTheRouterMeant) {
    struct Code {
        int code;
        R natpmp;  // as a NAT-PMP result (libnatpmp's codes)
    };
    for (const Code c : {Code{-52, R::carrierNat}, Code{-51, R::denied}, Code{-53, R::denied}, Code{-49, R::denied},
                         Code{-7, R::noRouter}, Code{-14, R::noRouter}, Code{-3, R::noRouter}, Code{-2, R::failed}})
        EXPECT_EQ(natpmpRefusal(c.code), c.natpmp) << c.code;
    struct UpnpCode {
        int code;
        R upnp;  // a SOAP errorCode, or miniupnpc's own negative codes
    };
    for (const UpnpCode c : {UpnpCode{501, R::carrierNat}, UpnpCode{606, R::denied}, UpnpCode{718, R::denied},
                             UpnpCode{728, R::denied}, UpnpCode{402, R::denied}, UpnpCode{-3, R::noRouter},
                             UpnpCode{-4, R::noRouter}, UpnpCode{-5, R::failed}})
        EXPECT_EQ(upnpRefusal(c.code), c.upnp) << c.code;
}

TEST(PortMappingAddresses, PublicOnlyWhereAFriendOutsideCanReach) {
    struct Address {
        const char* text;
        uint32_t address;
        bool isPublic;
    };
    for (const Address a : {Address{"198.51.100.2", 0xc6336402u, true}, Address{"203.0.113.10", 0xcb00710au, true},
                            Address{"100.128.0.1", 0x64800001u, true}, Address{"172.32.0.1", 0xac200001u, true},
                            Address{"223.255.255.254", 0xdffffffeu, true}, Address{"10.0.0.1", 0x0a000001u, false},
                            Address{"100.64.0.2", 0x64400002u, false}, Address{"100.127.255.255", 0x647fffffu, false},
                            Address{"172.16.0.1", 0xac100001u, false}, Address{"172.31.255.255", 0xac1fffffu, false},
                            Address{"192.168.1.1", 0xc0a80101u, false}, Address{"127.0.0.1", 0x7f000001u, false},
                            Address{"169.254.1.1", 0xa9fe0101u, false}, Address{"0.0.0.0", 0u, false},
                            Address{"224.0.0.1", 0xe0000001u, false}, Address{"255.255.255.255", 0xffffffffu, false}}) {
        EXPECT_EQ(isPublicAddress(a.address), a.isPublic) << a.text;
        EXPECT_EQ(ipv4Text(a.address), a.text);
    }
}

// ---- The front over two fake backends

struct Fake {
    BackendAnswer answer;
    uint16_t port = 0;
    uint32_t lease = 0;
    int starts = 0, cancels = 0, removes = 0;
};
Fake fakes[2];  // [0] NAT-PMP, [1] UPnP

template <int i>
void fakeStart(uint16_t port, uint32_t lease, uint64_t) {
    fakes[i].port = port;
    fakes[i].lease = lease;
    fakes[i].starts++;
    fakes[i].answer = answer(S::pending);
}
template <int i>
BackendAnswer fakePoll(uint64_t) {
    return fakes[i].answer;
}
template <int i>
void fakeCancel() {
    fakes[i].cancels++;
    fakes[i].answer = answer(S::idle);
}
template <int i>
void fakeRemove() {
    fakes[i].removes++;
    fakes[i].answer = answer(S::idle);
}

const MappingBackend fakeNatpmp = {P::natpmp, fakeStart<0>, fakePoll<0>, fakeCancel<0>, fakeRemove<0>};
const MappingBackend fakeUpnp = {P::upnp, fakeStart<1>, fakePoll<1>, fakeCancel<1>, fakeRemove<1>};

BackendAnswer mappedAt(uint32_t address, uint16_t port, const char* detail) {
    BackendAnswer a = answer(S::mapped);
    a.publicAddress = address;
    a.publicPort = port;
    a.detail = detail;
    return a;
}

class PortMappingFront : public testing::Test {
protected:
    void SetUp() override {
        fakes[0] = Fake{};
        fakes[1] = Fake{};
        usePortMappingBackends(fakeNatpmp, fakeUpnp);
    }
    void TearDown() override {
        removePortMapping();
        usePortMappingBackends(natpmpBackend, upnpBackend);
    }
    Fake& natpmp = fakes[0];
    Fake& upnp = fakes[1];
};

TEST_F(PortMappingFront, NatPmpMapsFirstAndUpnpIsCalledOff) {
    EXPECT_EQ(pollPortMapping().state, MappingState::off);
    startPortMapping(47360, 600);
    EXPECT_EQ(natpmp.port, 47360);
    EXPECT_EQ(upnp.port, 47360);
    EXPECT_EQ(natpmp.lease, 600u);
    EXPECT_EQ(pollPortMapping().state, MappingState::pending);

    natpmp.answer = mappedAt(0xc6336402u, 47361, "mapped 198.51.100.2:47361 for 600 s");
    const PortMapping mapped = pollPortMapping();
    EXPECT_EQ(mapped.state, MappingState::mapped);
    EXPECT_EQ(mapped.protocol, P::natpmp);
    EXPECT_EQ(mapped.publicAddress, 0xc6336402u);
    EXPECT_EQ(mapped.publicPort, 47361);  // the router may give another port than asked
    EXPECT_EQ(mapped.detail, "NAT-PMP: mapped 198.51.100.2:47361 for 600 s");
    EXPECT_EQ(upnp.cancels, 1);
    EXPECT_EQ(natpmp.cancels, 0);

    EXPECT_EQ(pollPortMapping().state, MappingState::mapped);
    EXPECT_EQ(upnp.cancels, 1) << "called off once";

    removePortMapping();
    EXPECT_EQ(natpmp.removes, 1);
    EXPECT_EQ(upnp.removes, 1);
    EXPECT_EQ(pollPortMapping().state, MappingState::off);
}

TEST_F(PortMappingFront, UpnpMapsWhileNatPmpIsSilent) {
    startPortMapping(47360);
    EXPECT_EQ(natpmp.lease, portMappingLease);
    upnp.answer = mappedAt(0xcb00710au, 47360, "mapped 203.0.113.10:47360 for 3600 s");
    const PortMapping mapped = pollPortMapping();
    EXPECT_EQ(mapped.state, MappingState::mapped);
    EXPECT_EQ(mapped.protocol, P::upnp);
    EXPECT_EQ(mapped.publicAddress, 0xcb00710au);
    EXPECT_EQ(natpmp.cancels, 1);
}

TEST_F(PortMappingFront, BothRefuseWithTheTellingReasonAndBothAnswers) {
    startPortMapping(47360);
    natpmp.answer = answer(S::refused, R::carrierNat);
    natpmp.answer.detail = "network failure (-52)";
    EXPECT_EQ(pollPortMapping().state, MappingState::pending) << "UPnP is still asking";
    upnp.answer = answer(S::refused, R::noRouter);
    upnp.answer.detail = "no gateway answered in 2 s";
    const PortMapping refused = pollPortMapping();
    EXPECT_EQ(refused.state, MappingState::refused);
    EXPECT_EQ(refused.refusal, R::carrierNat);
    EXPECT_EQ(refused.detail, "NAT-PMP: network failure (-52); UPnP: no gateway answered in 2 s");
    EXPECT_STREQ(portMappingRefusalName(refused.refusal), "the router has no public address");
}

TEST_F(PortMappingFront, AMappingThatCannotBeRenewedIsLost) {
    startPortMapping(47360);
    natpmp.answer = mappedAt(0xc6336402u, 47360, "");
    EXPECT_EQ(pollPortMapping().state, MappingState::mapped);
    natpmp.answer = answer(S::refused, R::lost);
    const PortMapping lost = pollPortMapping();
    EXPECT_EQ(lost.state, MappingState::refused);
    EXPECT_EQ(lost.refusal, R::lost);
}

TEST_F(PortMappingFront, StartingAgainRemovesTheMappingHeld) {
    startPortMapping(47360);
    natpmp.answer = mappedAt(0xc6336402u, 47360, "");
    pollPortMapping();
    startPortMapping(47400);
    EXPECT_EQ(natpmp.removes, 1);
    EXPECT_EQ(upnp.removes, 1);
    EXPECT_EQ(natpmp.starts, 2);
    EXPECT_EQ(natpmp.port, 47400);
    EXPECT_EQ(pollPortMapping().state, MappingState::pending) << "the new mapping is asked for from scratch";
}

}  // namespace
