// libFuzzer harness of the walk to the lobby (net/lobby_walk): a host's walk
// and a guest's, fed datagrams from the lobby's two ports, from the other
// side and from a stranger, with time passing. The input is a run of
// records: a control byte (which walk, which sender, how much time first,
// whether the bytes stand as they are or are the fields of a lobby message
// built around what the walk knows: its key, its code, its match), a length
// byte and that many bytes.
//
// The properties: every datagram a walk sends bears the lobby's mark, is no
// longer than a lobby message, and goes to the lobby's main or probe port or,
// as a punch, to the other side the lobby named; a step sends a few at most;
// a guest that is ready connects to the lobby (relay), to the host the lobby
// named (direct) or to where a punch of its match came from; the time to the
// next tick is never negative nor longer than a second.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/lobby_walk.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr LobbyEndpoint lobby{0xc0000201, 47380};
constexpr LobbyEndpoint probePort{0xc0000201, 47381};
constexpr LobbyEndpoint senders[4] = {lobby, probePort, {0xcb007102, 5000}, {0x0a000009, 1234}};
constexpr double advances[8] = {0, 1, 5, 25, 400, 2000, 10000, 130000};

struct Bytes {
    std::string_view b;
    size_t at = 0;
    uint8_t u8() { return at < b.size() ? uint8_t(b[at++]) : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
};

LobbyEndpoint endpoint(Bytes& f) {
    const uint8_t pick = f.u8();
    return pick < 200 ? senders[pick % 4] : LobbyEndpoint{f.u32(), f.u16()};
}

// A lobby message of the fuzzer's kind, its fields near what the walk expects.
std::string message(Bytes f, const LobbyWalk& w) {
    const uint8_t kind = f.u8();
    const bool near = (kind & 0x80) == 0;
    const uint64_t key = near ? w.key : f.u32();
    const uint32_t code = near ? w.code : f.u32();
    const uint32_t match = near && w.matched ? w.match.match : f.u32();
    switch (kind % 6) {
        case 0: return encodeLobbyProbed({key, endpoint(f), uint8_t(f.u8() % 3)});
        case 1: return encodeLobbyRegistered({key, code, endpoint(f), LobbyNat(f.u8() % 3), f.u16(), uint16_t(f.u8() % 20)});
        case 2:
            return encodeLobbyMatched({code, match, LobbyRole(1 + f.u8() % 2), LobbyPath(1 + f.u8() % 3), endpoint(f),
                                       LobbyNat(f.u8() % 3), LobbyNat(f.u8() % 3)});
        case 3: return encodeLobbyError({f.u8(), LobbyRefusal(1 + f.u8() % lobbyRefusalLast), code, f.u16()});
        case 4: return encodeLobbyPunch({match, LobbyRole(1 + f.u8() % 2)});
        default: return std::string(f.b.substr(std::min(f.at, f.b.size())));
    }
}

void checkSent(const LobbyWalk& w, const std::vector<LobbyDatagram>& out) {
    require(out.size() <= 3, "a step sends a few datagrams at most");
    for (const LobbyDatagram& d : out) {
        require(isLobbyDatagram(d.bytes) && d.bytes.size() <= lobbyMessageLimit, "a walk sends lobby messages only");
        const bool toLobby = d.to == lobby || d.to == probePort;
        require(toLobby || (w.matched && d.to == w.match.peer), "a walk sends to the lobby or, punching, to the other side");
    }
}

void checkWalk(const LobbyWalk& w, double now, const std::vector<LobbyEndpoint>& punchedFrom) {
    const double within = lobbyWalkWithinMillis(w, now);
    require(within >= 0 && within <= 1000, "the next tick is due within a second");
    if (w.host || w.stage != LobbyStage::ready) return;
    bool known = w.connectTo == lobby || (w.matched && w.connectTo == w.match.peer);
    for (const LobbyEndpoint& e : punchedFrom) known = known || w.connectTo == e;
    require(w.matched && known, "a ready guest connects to the lobby, the host named, or where a punch came from");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    LobbyWalk walks[2]{};
    std::vector<LobbyEndpoint> punchedFrom;
    double now = 0;
    std::vector<LobbyDatagram> out;
    lobbyHostBegin(walks[0], lobby, 11, {0x0a010002}, 47360, now, out);
    checkSent(walks[0], out);
    out.clear();
    lobbyGuestBegin(walks[1], lobby, 12345, 22, {0x0a020002}, 5000, now, out);
    checkSent(walks[1], out);
    for (size_t at = 0; at + 2 <= input.size() && at < 8192;) {
        const uint8_t control = uint8_t(input[at]);
        const size_t length = std::min<size_t>(uint8_t(input[at + 1]), input.size() - at - 2);
        Bytes f{input.substr(at + 2, length)};
        at += 2 + length;
        LobbyWalk& w = walks[control & 1];
        now += advances[(control >> 1) & 7];
        out.clear();
        lobbyWalkTick(w, now, out);
        checkSent(w, out);
        const LobbyEndpoint from = senders[(control >> 4) & 3];
        const std::string bytes = (control & 0x40) != 0 ? std::string(f.b) : message(f, w);
        out.clear();
        if ((control & 0x80) != 0 && w.host) {
            lobbyHostGuestIn(w);
        } else if ((control & 0x80) != 0) {
            lobbyHostEnd(walks[0], out);
            checkSent(walks[0], out);
            out.clear();
        }
        if (!w.host && w.stage == LobbyStage::punching) punchedFrom.push_back(from);
        lobbyWalkReceive(w, from, bytes, now, out);
        checkSent(w, out);
        checkWalk(w, now, punchedFrom);
    }
    return 0;
}
