// The port mapping the game sees: both protocols asked at once, the first
// mapping kept, the other called off, and one refusal when both refuse.
#include "net/port_mapping.h"

#include <chrono>

#include "net/port_mapping_backend.h"

namespace {

// Runs two mapping backends side by side behind one polled state. Starting asks both; each poll
// hands both answers and the remembered winner to decidePortMapping, which keeps no state of its
// own, and the first mapping found fixes the winner and cancels the other backend. Removing resets
// everything. The shared variables have no lock, so all calls belong on one thread.
const MappingBackend* natpmp = &natpmpBackend;
const MappingBackend* upnp = &upnpBackend;
bool asking = false;
// Stays none until a first mapping; from then on only this backend's answer counts, until a start
// or a removal resets it.
MappingProtocol winner = MappingProtocol::none;

// The steady clock does not jump when the system time is set, so the backends can measure
// intervals with it.
uint64_t nowMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A higher rank tells the user more; none ranks 0, so any real refusal beats it.
int rank(MappingRefusal refusal) {
    switch (refusal) {
    case MappingRefusal::carrierNat: return 5;
    case MappingRefusal::denied: return 4;
    case MappingRefusal::lost: return 3;
    case MappingRefusal::noRouter: return 2;
    case MappingRefusal::failed: return 1;
    case MappingRefusal::none: break;
    }
    return 0;
}

// Idle counts as settled because a backend that is not running will bring no answer to wait for.
bool settled(const BackendAnswer& answer) {
    return answer.status == BackendStatus::refused || answer.status == BackendStatus::idle;
}

void appendDetail(std::string& to, const char* name, const std::string& detail) {
    if (detail.empty()) return;
    if (!to.empty()) to += "; ";
    to += name;
    to += ": ";
    to += detail;
}

}  // namespace

MappingRefusal tellingRefusal(MappingRefusal a, MappingRefusal b) {
    return rank(a) >= rank(b) ? a : b;
}

// Before there is a winner, one refusal decides nothing: NAT-PMP refused with UPnP pending gives
// pending. Once there is one, the other backend was called off and cannot step in.
MappingDecision decidePortMapping(const BackendAnswer& natpmpAnswer, const BackendAnswer& upnpAnswer,
                                  MappingProtocol won) {
    if (won != MappingProtocol::none) {
        const BackendAnswer& answer = won == MappingProtocol::natpmp ? natpmpAnswer : upnpAnswer;
        switch (answer.status) {
        case BackendStatus::mapped: return {MappingState::mapped, won, MappingRefusal::none};
        case BackendStatus::pending: return {MappingState::pending, MappingProtocol::none, MappingRefusal::none};
        case BackendStatus::refused: return {MappingState::refused, MappingProtocol::none, answer.refusal};
        case BackendStatus::idle: break;
        }
        // A winner that has gone idle no longer holds the mapping it once had, hence lost.
        return {MappingState::refused, MappingProtocol::none, MappingRefusal::lost};
    }
    // Tested first, so NAT-PMP wins when both have mapped by the same poll.
    if (natpmpAnswer.status == BackendStatus::mapped)
        return {MappingState::mapped, MappingProtocol::natpmp, MappingRefusal::none};
    if (upnpAnswer.status == BackendStatus::mapped)
        return {MappingState::mapped, MappingProtocol::upnp, MappingRefusal::none};
    if (settled(natpmpAnswer) && settled(upnpAnswer)) {
        MappingRefusal why = tellingRefusal(natpmpAnswer.refusal, upnpAnswer.refusal);
        // Two settled backends may both give no reason, as when both are idle; a refused state
        // still needs one.
        if (why == MappingRefusal::none) why = MappingRefusal::noRouter;
        return {MappingState::refused, MappingProtocol::none, why};
    }
    return {MappingState::pending, MappingProtocol::none, MappingRefusal::none};
}

// Only the addresses are kept, so the backends must outlive their use here. Swap them while
// nothing is being asked, or the old ones never get their remove call.
void usePortMappingBackends(const MappingBackend& natpmpOne, const MappingBackend& upnpOne) {
    natpmp = &natpmpOne;
    upnp = &upnpOne;
}

void startPortMapping(uint16_t localPort, uint32_t leaseSeconds) {
    // The old mapping must go before the backends start again; this can wait a bounded time.
    if (asking) removePortMapping();
    const uint64_t now = nowMs();
    natpmp->start(localPort, leaseSeconds, now);
    upnp->start(localPort, leaseSeconds, now);
    asking = true;
    winner = MappingProtocol::none;
}

PortMapping pollPortMapping() {
    PortMapping mapping;
    if (!asking) return mapping;
    const uint64_t now = nowMs();
    const BackendAnswer natpmpAnswer = natpmp->poll(now);
    const BackendAnswer upnpAnswer = upnp->poll(now);
    const MappingDecision decision = decidePortMapping(natpmpAnswer, upnpAnswer, winner);
    // The test on the winner makes the cancel happen once, not on every later poll.
    if (decision.state == MappingState::mapped && winner == MappingProtocol::none) {
        winner = decision.protocol;
        (winner == MappingProtocol::natpmp ? upnp : natpmp)->cancel();
    }
    mapping.state = decision.state;
    mapping.protocol = decision.protocol;
    mapping.refusal = decision.refusal;
    if (decision.state == MappingState::mapped) {
        const BackendAnswer& answer = decision.protocol == MappingProtocol::natpmp ? natpmpAnswer : upnpAnswer;
        mapping.publicAddress = answer.publicAddress;
        mapping.publicPort = answer.publicPort;
    }
    // Both answers are logged whatever the outcome, so a mapping by one protocol can still show
    // why the other failed.
    appendDetail(mapping.detail, "NAT-PMP", natpmpAnswer.detail);
    appendDetail(mapping.detail, "UPnP", upnpAnswer.detail);
    return mapping;
}

// The cancelled backend is removed too, since cancel does not wait for its undoing. This also runs
// when nothing was asked, so remove must tolerate a backend never started.
void removePortMapping() {
    natpmp->remove();
    upnp->remove();
    asking = false;
    winner = MappingProtocol::none;
}

const char* portMappingRefusalName(MappingRefusal refusal) {
    switch (refusal) {
    case MappingRefusal::none: return "none";
    case MappingRefusal::noRouter: return "no router answered";
    case MappingRefusal::carrierNat: return "the router has no public address";
    case MappingRefusal::denied: return "the router refused the mapping";
    case MappingRefusal::lost: return "the mapping could not be renewed";
    case MappingRefusal::failed: return "this machine could not ask";
    }
    return "unknown";
}

const char* portMappingProtocolName(MappingProtocol protocol) {
    switch (protocol) {
    case MappingProtocol::natpmp: return "NAT-PMP";
    case MappingProtocol::upnp: return "UPnP";
    case MappingProtocol::none: break;
    }
    return "none";
}

std::string ipv4Text(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255u) + "." +
           std::to_string((address >> 8) & 255u) + "." + std::to_string(address & 255u);
}

bool isPublicAddress(uint32_t address) {
    struct Range {
        uint32_t base;
        uint32_t mask;
    };
    static constexpr Range notPublic[] = {
        {0x00000000u, 0xff000000u},  // 0/8, "this network"
        {0x0a000000u, 0xff000000u},  // 10/8, private
        {0x64400000u, 0xffc00000u},  // 100.64/10, a carrier's shared space
        {0x7f000000u, 0xff000000u},  // 127/8, loopback
        {0xa9fe0000u, 0xffff0000u},  // 169.254/16, link-local
        {0xac100000u, 0xfff00000u},  // 172.16/12, private
        {0xc0a80000u, 0xffff0000u},  // 192.168/16, private
        {0xe0000000u, 0xe0000000u},  // 224/3, multicast and reserved
    };
    for (const Range& range : notPublic)
        if ((address & range.mask) == range.base) return false;
    return true;
}
