// libFuzzer harness of the lobby: its message reader and its logic. The input
// is a run of records, each a control byte, a length byte and that many
// bytes. The control byte picks the sender (eight endpoints, some sharing an
// address), the port, how much time passes first, and whether the bytes are
// a datagram as they stand or the fields of a request built around what the
// lobby has said so far (its live codes, small keys that repeat), so that
// registrations, refreshes, joins and relays are reached and then garbled,
// replayed and forged.
//
// The properties: a datagram that reads encodes back to the same bytes;
// every answer reads, is no longer than its request when it goes back to the
// sender, and goes nowhere else but a match's answer to a live code's host or
// a relayed datagram to the sender's partner in its relay; the bounds on
// codes, ended codes and relays hold, the tables agree with each other, and
// an ended code keeps no address.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/invite_code.h"
#include "lobby/lobby_server.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr LobbyEndpoint senders[8] = {
    {0xc6336414, 40000}, {0xc6336414, 40001}, {0xcb007107, 50000}, {0xcb007107, 50001},
    {0xcb007108, 1},     {0x0a000001, 47360}, {0x7f000001, 47380}, {0, 0},  // the lobby itself, nobody
};
constexpr uint64_t advances[8] = {0, 1, 100, 1000, 10000, 30000, 130000, 600000};

struct Bytes {
    std::string_view b;
    size_t at = 0;
    uint8_t u8() { return at < b.size() ? uint8_t(b[at++]) : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int n = 0; n < 4; ++n) v |= uint32_t(u8()) << (8 * n);
        return v;
    }
};

// A request built from the fuzzer's bytes around the codes the lobby gave out.
std::string request(Bytes f, LobbyEndpoint from, const std::vector<uint32_t>& codes) {
    const uint8_t kind = f.u8();
    const uint8_t which = f.u8();
    const uint32_t code = !codes.empty() && (which & 0x80) == 0 ? codes[which % codes.size()] : f.u32() % inviteCodeCount;
    const uint64_t key = 1 + f.u8() % 4;
    const uint8_t probeKind = f.u8() % 3;
    const LobbyEndpoint probe = probeKind == 0 ? from : probeKind == 1 ? LobbyEndpoint{from.address, uint16_t(from.port + 1)} : LobbyEndpoint{};
    switch (kind % 6) {
        case 0: return encodeLobbyProbe({key});
        case 1: return encodeLobbyRegister({key, probe, uint16_t(f.u8() % 2 ? 47360 : 0)});
        case 2: return encodeLobbyRefresh({code, key, f.u8(), probe, uint16_t(f.u8() % 2 ? 47360 : 0)});
        case 3: return encodeLobbyUnregister({code, key});
        case 4: return encodeLobbyJoin({code, key, probe, uint8_t(f.u8() % 4)});
        default: return std::string(f.b.substr(std::min(f.at, f.b.size())));  // relay data, or anything
    }
}

std::string encodedAgain(const LobbyMessage& m) { return encodeLobbyMessage(m); }

void checkTables(const Lobby& lobby) {
    const LobbyLimits& l = lobby.limits;
    require(lobby.liveCodes <= l.maxCodes, "no more live codes than the lobby holds");
    require(lobby.liveRelays <= l.maxRelays, "no more relays than the lobby holds");
    require(lobby.codes.size() <= size_t(l.maxCodes) + l.maxTombstones, "no more codes kept than live and ended together");
    uint32_t live = 0;
    for (const auto& [number, c] : lobby.codes) {
        require(number == c.code && number < inviteCodeCount, "a code is kept under its own number");
        if (c.live) {
            ++live;
            require(lobby.codeByHostKey.count(c.hostKey) && lobby.codeByHostKey.at(c.hostKey) == number,
                    "a live code is found by its host's key");
        } else {
            require(c.host == LobbyEndpoint{} && c.guest == LobbyEndpoint{} && c.hostKey == 0,
                    "an ended code keeps no address or key");
        }
    }
    require(live == lobby.liveCodes && lobby.codeByHostKey.size() == live, "the live codes are counted right");
    uint32_t relays = 0;
    for (uint32_t i = 0; i < lobby.relays.size(); ++i) {
        const LobbyRelay& r = lobby.relays[i];
        if (!r.live) continue;
        ++relays;
        require(!(r.side[0] == r.side[1]), "a relay joins two different endpoints");
        require(r.bytes <= l.relayByteCap, "a relay stays within its byte cap");
        for (const LobbyEndpoint& e : r.side) {
            const uint64_t key = uint64_t(e.address) << 16 | e.port;
            require(lobby.relayByEndpoint.count(key) && lobby.relayByEndpoint.at(key) == i,
                    "each side of a relay is found in it");
        }
    }
    require(relays == lobby.liveRelays && lobby.relayByEndpoint.size() == 2 * relays, "no endpoint is in two relays");
}

// The endpoint's partner in its relay, if any.
bool partnerOf(const Lobby& lobby, LobbyEndpoint e, LobbyEndpoint& partner) {
    auto at = lobby.relayByEndpoint.find(uint64_t(e.address) << 16 | e.port);
    if (at == lobby.relayByEndpoint.end()) return false;
    const LobbyRelay& r = lobby.relays[at->second];
    partner = r.side[0] == e ? r.side[1] : r.side[0];
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static Lobby lobby;
    LobbyLimits limits;
    limits.maxCodes = 6;
    limits.maxCodesPerAddress = 3;
    limits.maxTombstones = 4;
    limits.maxRelays = 2;
    limits.relayByteCap = 4000;
    limits.relayBytesPerSecond = 2000;
    limits.rateSlots = 8;
    lobbyStart(lobby, limits, 47380, 1);
    std::vector<uint32_t> codes;  // every code the lobby gave out, live or not
    std::vector<LobbySend> out;
    uint64_t now = 1;
    for (size_t at = 0; at + 2 <= input.size();) {
        const uint8_t control = uint8_t(input[at]);
        const size_t length = uint8_t(input[at + 1]);
        const std::string_view bytes = input.substr(at + 2, length);
        at += 2 + bytes.size();
        const LobbyEndpoint from = senders[control & 7];
        const LobbyPort port = control & 8 ? LobbyPort::probe : LobbyPort::main;
        now += advances[(control >> 4) & 7];
        if ((control & 0x70) == 0x70) {
            lobbyTick(lobby, now);
            checkTables(lobby);
        }
        const std::string datagram = control & 0x80 ? request(Bytes{bytes}, from, codes) : std::string(bytes);

        // The reader alone: what reads, writes back the same.
        LobbyMessage m{};
        std::string why;
        const LobbyRead read = readLobbyMessage(datagram, m, why);
        if (read == LobbyRead::ok) require(encodedAgain(m) == datagram, "a message that reads encodes back to the same bytes");
        if (read == LobbyRead::malformed) require(!why.empty() && printableAscii(why), "a refusal says why, in printable ASCII");

        LobbyEndpoint partner{};
        const bool relayed = partnerOf(lobby, from, partner);
        out.clear();
        lobbyReceive(lobby, port, from, datagram, now, out);
        for (const LobbySend& s : out) {
            if (s.relay) {
                require(relayed && s.to == partner && read == LobbyRead::notLobby && port == LobbyPort::main,
                        "a relay forwards only from a side of a match to the other, and only what is no lobby message");
                continue;
            }
            LobbyMessage answer{};
            require(readLobbyMessage(s.bytes, answer, why) == LobbyRead::ok, "every answer reads");
            require(answer.type == LobbyType::probed || answer.type == LobbyType::registered ||
                        answer.type == LobbyType::matched || answer.type == LobbyType::error,
                    "the lobby sends answers only");
            if (answer.type == LobbyType::registered) codes.push_back(answer.registered.code);
            if (s.to == from) {
                require(s.bytes.size() <= datagram.size(), "no answer is longer than its request");
                continue;
            }
            // To anyone else: a match's answer to its code's host, or the end of a relay to its other side.
            if (answer.type == LobbyType::matched) {
                auto code = lobby.codes.find(answer.matched.code);
                require(code != lobby.codes.end() && code->second.live && code->second.host == s.to &&
                            answer.matched.role == LobbyRole::host,
                        "a match's answer goes to the host that registered the code");
            } else {
                require(answer.type == LobbyType::error && answer.error.reason == LobbyRefusal::relayLimit && relayed &&
                            s.to == partner,
                        "only the end of a relay is told to the sender's partner");
            }
        }
        checkTables(lobby);
    }
    return 0;
}
