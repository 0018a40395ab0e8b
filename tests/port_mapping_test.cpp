// The port mapping without a router: which protocol's answer stands (the
// first mapping wins, the other is called off; refused only when both
// refuse, with the reason that tells most), what the routers' codes mean,
// which addresses a friend outside could reach, and the front driving two
// fake backends through a host's run: start, answers, renewal lost, removal.
#include <gtest/gtest.h>

#include "net/port_mapping.h"
#include "net/port_mapping_backend.h"

namespace {

// Sets the status and the reason, which is what the decision cases turn on; mappedAt builds on it
// for the tests that also look at address, port and detail.
BackendAnswer answer(BackendStatus status, MappingRefusal refusal = MappingRefusal::none) {
    BackendAnswer a;
    a.status = status;
    a.refusal = refusal;
    return a;
}

// One row of the decision table: the two answers and the winner go in, and state, protocol and
// refusal are what has to come out.
struct DecisionCase {
    const char* name;
    BackendAnswer natpmp, upnp;
    // The protocol whose mapping was already taken in an earlier decision, none while the race is
    // open.
    MappingProtocol winner;
    MappingState state;
    MappingProtocol protocol;
    MappingRefusal refusal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecisionCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class PortMappingDecision : public testing::TestWithParam<DecisionCase> {};

TEST_P(PortMappingDecision, KeepsTheAnswerThatStands) {
    const DecisionCase& c = GetParam();
    const MappingDecision d = decidePortMapping(c.natpmp, c.upnp, c.winner);
    EXPECT_EQ(d.state, c.state);
    EXPECT_EQ(d.protocol, c.protocol);
    EXPECT_EQ(d.refusal, c.refusal);
}

// With no winner yet, a mapping is taken at once, NAT-PMP's if both have one, and a refusal waits
// while the other is pending. Of two refusals carrierNat outranks denied, denied outranks
// noRouter, and noRouter outranks failed. A backend that is idle was not asked, so the other's
// reason stands, or noRouter if neither was asked. Once there is a winner its own answer decides:
// in LoserMapsLate NAT-PMP holds a mapping, yet the outcome is refused as lost because UPnP had
// won. A winner gone idle counts as lost too.
INSTANTIATE_TEST_SUITE_P(Answers, PortMappingDecision, testing::Values(
    DecisionCase{"BothAsking", answer(BackendStatus::pending), answer(BackendStatus::pending), MappingProtocol::none, MappingState::pending, MappingProtocol::none, MappingRefusal::none},
    DecisionCase{"NatPmpMapsFirst", answer(BackendStatus::mapped), answer(BackendStatus::pending), MappingProtocol::none, MappingState::mapped, MappingProtocol::natpmp, MappingRefusal::none},
    DecisionCase{"NatPmpBeforeUpnp", answer(BackendStatus::mapped), answer(BackendStatus::mapped), MappingProtocol::none, MappingState::mapped, MappingProtocol::natpmp, MappingRefusal::none},
    DecisionCase{"UpnpWhileNatPmpSilent", answer(BackendStatus::pending), answer(BackendStatus::mapped), MappingProtocol::none, MappingState::mapped, MappingProtocol::upnp, MappingRefusal::none},
    DecisionCase{"UpnpAfterNatPmpRefused", answer(BackendStatus::refused, MappingRefusal::noRouter), answer(BackendStatus::mapped), MappingProtocol::none, MappingState::mapped, MappingProtocol::upnp, MappingRefusal::none},
    DecisionCase{"OneRefusedOtherAsking", answer(BackendStatus::refused, MappingRefusal::carrierNat), answer(BackendStatus::pending), MappingProtocol::none, MappingState::pending, MappingProtocol::none, MappingRefusal::none},
    DecisionCase{"CarrierNat", answer(BackendStatus::refused, MappingRefusal::carrierNat), answer(BackendStatus::refused, MappingRefusal::carrierNat), MappingProtocol::none, MappingState::refused, MappingProtocol::none, MappingRefusal::carrierNat},
    DecisionCase{"DeniedTellsMoreThanSilence", answer(BackendStatus::refused, MappingRefusal::noRouter), answer(BackendStatus::refused, MappingRefusal::denied), MappingProtocol::none, MappingState::refused, MappingProtocol::none, MappingRefusal::denied},
    DecisionCase{"CarrierTellsMoreThanDenied", answer(BackendStatus::refused, MappingRefusal::denied), answer(BackendStatus::refused, MappingRefusal::carrierNat), MappingProtocol::none, MappingState::refused, MappingProtocol::none, MappingRefusal::carrierNat},
    DecisionCase{"SilenceTellsMoreThanNoSocket", answer(BackendStatus::refused, MappingRefusal::failed), answer(BackendStatus::refused, MappingRefusal::noRouter), MappingProtocol::none, MappingState::refused, MappingProtocol::none, MappingRefusal::noRouter},
    DecisionCase{"OneNotAsked", answer(BackendStatus::idle), answer(BackendStatus::refused, MappingRefusal::denied), MappingProtocol::none, MappingState::refused, MappingProtocol::none, MappingRefusal::denied},
    DecisionCase{"NeitherAsked", answer(BackendStatus::idle), answer(BackendStatus::idle), MappingProtocol::none, MappingState::refused, MappingProtocol::none, MappingRefusal::noRouter},
    DecisionCase{"WinnerHolds", answer(BackendStatus::idle), answer(BackendStatus::mapped), MappingProtocol::upnp, MappingState::mapped, MappingProtocol::upnp, MappingRefusal::none},
    DecisionCase{"WinnerLost", answer(BackendStatus::refused, MappingRefusal::lost), answer(BackendStatus::idle), MappingProtocol::natpmp, MappingState::refused, MappingProtocol::none, MappingRefusal::lost},
    DecisionCase{"LoserMapsLate", answer(BackendStatus::mapped), answer(BackendStatus::refused, MappingRefusal::lost), MappingProtocol::upnp, MappingState::refused, MappingProtocol::none, MappingRefusal::lost},
    DecisionCase{"WinnerGone", answer(BackendStatus::idle), answer(BackendStatus::idle), MappingProtocol::natpmp, MappingState::refused, MappingProtocol::none, MappingRefusal::lost}));

TEST(PortMappingCodes, SayWhatTheRouterMeant) {
    struct Code {
        int code;
        MappingRefusal natpmp;  // as a NAT-PMP result (libnatpmp's codes)
    };
    // The result -52, a network failure, is read as a router without a public address of its own,
    // so it is kept apart from the codes that mean denied.
    for (const Code c : {Code{-52, MappingRefusal::carrierNat}, Code{-51, MappingRefusal::denied}, Code{-53, MappingRefusal::denied}, Code{-49, MappingRefusal::denied},
                         Code{-7, MappingRefusal::noRouter}, Code{-14, MappingRefusal::noRouter}, Code{-3, MappingRefusal::noRouter}, Code{-2, MappingRefusal::failed}})
        EXPECT_EQ(natpmpRefusal(c.code), c.natpmp) << c.code;
    // A table of its own, since the two protocols number their errors independently and a code
    // must go to the function of its protocol.
    struct UpnpCode {
        int code;
        MappingRefusal upnp;  // a SOAP errorCode, or miniupnpc's own negative codes
    };
    for (const UpnpCode c : {UpnpCode{501, MappingRefusal::carrierNat}, UpnpCode{606, MappingRefusal::denied}, UpnpCode{718, MappingRefusal::denied},
                             UpnpCode{728, MappingRefusal::denied}, UpnpCode{402, MappingRefusal::denied}, UpnpCode{-3, MappingRefusal::noRouter},
                             UpnpCode{-4, MappingRefusal::noRouter}, UpnpCode{-5, MappingRefusal::failed}})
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
        // Also ties the two columns together, so a slip in a row's number shows up as a wrong
        // text.
        EXPECT_EQ(ipv4Text(a.address), a.text);
    }
}

// ---- The front over two fake backends

struct Fake {
    // What the next poll returns. A test writes it directly to play the router's part.
    BackendAnswer answer;
    uint16_t port = 0;
    uint32_t lease = 0;
    int starts = 0, cancels = 0, removes = 0;
};
// Global because the backend functions get no context argument; the template index i picks the
// fake instead.
Fake fakes[2];  // [0] NAT-PMP, [1] UPnP

template <int i>
void fakeStart(uint16_t port, uint32_t lease, uint64_t) {
    fakes[i].port = port;
    fakes[i].lease = lease;
    fakes[i].starts++;
    // A start leaves the backend asking, whatever answer stood before, until the test writes the
    // next one.
    fakes[i].answer = answer(BackendStatus::pending);
}
// The time is ignored, so nothing expires or times out by itself: the answer changes through the
// test or through a call from the front.
template <int i>
BackendAnswer fakePoll(uint64_t) {
    return fakes[i].answer;
}
template <int i>
void fakeCancel() {
    fakes[i].cancels++;
    // Idle afterwards, so that later polls meet the case WinnerHolds: one backend mapped, the
    // other not asking.
    fakes[i].answer = answer(BackendStatus::idle);
}
template <int i>
void fakeRemove() {
    fakes[i].removes++;
    fakes[i].answer = answer(BackendStatus::idle);
}

// Cancel and remove have the same signature, so swapping them here would compile and mix up the
// two counts.
const MappingBackend fakeNatpmp = {MappingProtocol::natpmp, fakeStart<0>, fakePoll<0>, fakeCancel<0>, fakeRemove<0>};
const MappingBackend fakeUpnp = {MappingProtocol::upnp, fakeStart<1>, fakePoll<1>, fakeCancel<1>, fakeRemove<1>};

BackendAnswer mappedAt(uint32_t address, uint16_t port, const char* detail) {
    BackendAnswer a = answer(BackendStatus::mapped);
    a.publicAddress = address;
    a.publicPort = port;
    a.detail = detail;
    return a;
}

class PortMappingFront : public testing::Test {
protected:
    // The front is driven through free functions, so its state and the fakes outlive a test; the
    // counts have to start from zero each time.
    void SetUp() override {
        fakes[0] = Fake{};
        fakes[1] = Fake{};
        usePortMappingBackends(fakeNatpmp, fakeUpnp);
    }
    void TearDown() override {
        // Must come before the real backends are put back, so that the removal ends at the fakes
        // that were started.
        removePortMapping();
        usePortMappingBackends(natpmpBackend, upnpBackend);
    }
    // References into the global array. SetUp assigns new values to the same elements, so these
    // stay valid.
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

    // The front learns of this at its next poll, and that same poll calls UPnP off.
    natpmp.answer = mappedAt(0xc6336402u, 47361, "mapped 198.51.100.2:47361 for 600 s");
    const PortMapping mapped = pollPortMapping();
    EXPECT_EQ(mapped.state, MappingState::mapped);
    EXPECT_EQ(mapped.protocol, MappingProtocol::natpmp);
    EXPECT_EQ(mapped.publicAddress, 0xc6336402u);
    EXPECT_EQ(mapped.publicPort, 47361);  // the router may give another port than asked
    // The front puts the protocol's name before the backend's own text.
    EXPECT_EQ(mapped.detail, "NAT-PMP: mapped 198.51.100.2:47361 for 600 s");
    EXPECT_EQ(upnp.cancels, 1);
    EXPECT_EQ(natpmp.cancels, 0);

    EXPECT_EQ(pollPortMapping().state, MappingState::mapped);
    EXPECT_EQ(upnp.cancels, 1) << "called off once";

    removePortMapping();
    EXPECT_EQ(natpmp.removes, 1);
    // Removal goes to both backends, even to the one already called off.
    EXPECT_EQ(upnp.removes, 1);
    EXPECT_EQ(pollPortMapping().state, MappingState::off);
}

TEST_F(PortMappingFront, UpnpMapsWhileNatPmpIsSilent) {
    startPortMapping(47360);
    // A start without a lease asks for portMappingLease. The 3600 s in the text below is plain
    // detail and is not compared with it.
    EXPECT_EQ(natpmp.lease, portMappingLease);
    upnp.answer = mappedAt(0xcb00710au, 47360, "mapped 203.0.113.10:47360 for 3600 s");
    const PortMapping mapped = pollPortMapping();
    EXPECT_EQ(mapped.state, MappingState::mapped);
    EXPECT_EQ(mapped.protocol, MappingProtocol::upnp);
    EXPECT_EQ(mapped.publicAddress, 0xcb00710au);
    EXPECT_EQ(natpmp.cancels, 1);
}

TEST_F(PortMappingFront, BothRefuseWithTheTellingReasonAndBothAnswers) {
    startPortMapping(47360);
    natpmp.answer = answer(BackendStatus::refused, MappingRefusal::carrierNat);
    natpmp.answer.detail = "network failure (-52)";
    EXPECT_EQ(pollPortMapping().state, MappingState::pending) << "UPnP is still asking";
    upnp.answer = answer(BackendStatus::refused, MappingRefusal::noRouter);
    upnp.answer.detail = "no gateway answered in 2 s";
    const PortMapping refused = pollPortMapping();
    EXPECT_EQ(refused.state, MappingState::refused);
    // carrierNat stands over noRouter, while the detail keeps both answers, NAT-PMP's first.
    EXPECT_EQ(refused.refusal, MappingRefusal::carrierNat);
    EXPECT_EQ(refused.detail, "NAT-PMP: network failure (-52); UPnP: no gateway answered in 2 s");
    EXPECT_STREQ(portMappingRefusalName(refused.refusal), "the router has no public address");
}

TEST_F(PortMappingFront, AMappingThatCannotBeRenewedIsLost) {
    startPortMapping(47360);
    natpmp.answer = mappedAt(0xc6336402u, 47360, "");
    // This poll is needed: it makes NAT-PMP the winner. Without it UPnP would still be asking, and
    // a refusal from one side alone leaves the state pending, as OneRefusedOtherAsking shows.
    EXPECT_EQ(pollPortMapping().state, MappingState::mapped);
    natpmp.answer = answer(BackendStatus::refused, MappingRefusal::lost);
    const PortMapping lost = pollPortMapping();
    EXPECT_EQ(lost.state, MappingState::refused);
    EXPECT_EQ(lost.refusal, MappingRefusal::lost);
}

TEST_F(PortMappingFront, StartingAgainRemovesTheMappingHeld) {
    startPortMapping(47360);
    natpmp.answer = mappedAt(0xc6336402u, 47360, "");
    pollPortMapping();
    // No removePortMapping in between: the start itself has to give back the old mapping, or port
    // 47360 would stay open on the router beside 47400.
    startPortMapping(47400);
    EXPECT_EQ(natpmp.removes, 1);
    EXPECT_EQ(upnp.removes, 1);
    EXPECT_EQ(natpmp.starts, 2);
    EXPECT_EQ(natpmp.port, 47400);
    EXPECT_EQ(pollPortMapping().state, MappingState::pending) << "the new mapping is asked for from scratch";
}

}  // namespace
