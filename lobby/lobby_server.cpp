/*
 * Holds the state of a running lobby (codes, rate slots, relays, counters) in one `Lobby` and
 * turns each datagram into sends appended to `out`; it touches no socket itself. `lobbyStart` must
 * come first, since the slot lookup needs a filled table. `lobbyReceive` moves the clock, drops
 * impossible senders, decodes, charges the sender's slot and hands the message to its handler,
 * while datagrams without the mark go to `relayData`. `lobbyTick` ends what has run out of time.
 * Codes and relays refer to each other by number, so both ends of a link must be undone together.
 */
#include "lobby/lobby_server.h"

#include <algorithm>
#include <cstdio>

#include "lobby/invite_code.h"

namespace {

constexpr uint32_t newCodeTries = 32;   // the table is far smaller than the codes: a free one comes at once

// The SplitMix64 generator: the state moves on by a fixed step and a scrambled copy of it is
// returned. The same starting state gives the same sequence, which makes a seeded lobby
// repeatable.
uint64_t splitmix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// `random` at 0 means no seed was given, and the number then comes from the kernel.
uint64_t draw64(Lobby& lobby) {
    if (lobby.random != 0) return splitmix(lobby.random);
    uint64_t v = 0;
    kernelRandom(&v, sizeof v);
    return v;
}

uint32_t drawCode(Lobby& lobby) {
    if (lobby.random == 0) return newInviteCode();
    // The remainder keeps the code below `inviteCodeCount`, the range the message reader insists
    // on.
    return uint32_t(splitmix(lobby.random) % inviteCodeCount);
}

// The port fills the low 16 bits and the address the 32 above, so two different endpoints never
// share a key.
uint64_t endpointKey(LobbyEndpoint e) { return uint64_t(e.address) << 16 | e.port; }

// A sender the lobby never answers: no address, a broadcast, multicast or
// reserved one, no port, or the lobby itself on loopback.
bool forgedSender(const Lobby& lobby, LobbyEndpoint e) {
    const uint32_t top = e.address >> 24;
    // The top byte is the address's first number: 224 and up covers multicast, the reserved block
    // and the broadcast address.
    if (e.address == 0 || e.port == 0 || e.address == 0xffffffffu || top >= 224) return true;
    // The sum is cut back to 16 bits because it is computed as an int. An answer sent to one of
    // these two ports would come back to the lobby as a new datagram.
    return top == 127 && (e.port == lobby.port || e.port == uint16_t(lobby.port + 1));
}

// Hashes the address without its port, so all ports of one address share a slot. Different
// addresses may also fall into the same slot and then share its tokens and its count of codes. The
// secret `slotKey` changes which ones do.
LobbyRateSlot& slotOf(Lobby& lobby, uint32_t address, uint32_t* index = nullptr) {
    uint64_t h = lobby.slotKey ^ address;
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
    h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ull;
    // The mask picks a slot only because the table's size is a power of two, which `lobbyStart`
    // sees to.
    const uint32_t at = uint32_t(h ^ (h >> 33)) & uint32_t(lobby.slots.size() - 1);
    if (index) *index = at;
    return lobby.slots[at];
}

void refill(const Lobby& lobby, LobbyRateSlot& slot) {
    // Tokens are thousandths of a request, so milliseconds times the rate per second gives them
    // without a division. At 5 requests a second, 200 ms add 1000 tokens, or one request, and the
    // cap of 10000 is two seconds' worth. Bounding the elapsed time keeps the product small and
    // loses nothing, as the slot is full long before.
    const uint64_t elapsed = std::min<uint64_t>(lobby.now - slot.refilledAt, 1000000);
    slot.refilledAt = lobby.now;
    const uint64_t requestCap = 2000ull * lobby.limits.requestsPerSecond;
    const uint64_t joinCap = 2000ull * lobby.limits.joinsPerSecond;
    slot.requestTokens = std::min(requestCap, slot.requestTokens + elapsed * lobby.limits.requestsPerSecond);
    slot.joinTokens = std::min(joinCap, slot.joinTokens + elapsed * lobby.limits.joinsPerSecond);
}

void send(std::vector<LobbySend>& out, LobbyPort port, LobbyEndpoint to, std::string bytes) {
    // `false` marks a message of the lobby's own, with its bytes in the entry; `relayData` sets it
    // to true for a forwarded datagram.
    out.push_back(LobbySend{port, to, false, std::move(bytes)});
}

void refuse(Lobby& lobby, std::vector<LobbySend>& out, LobbyEndpoint to, uint8_t about, LobbyRefusal reason,
            uint32_t code, uint16_t detail, LobbyPort port = LobbyPort::main) {
    // Counted by the number of the reason, which is also how `lobbyCountsLine` looks it up.
    ++lobby.counts.refused[uint8_t(reason)];
    send(out, port, to, encodeLobbyError(LobbyError{about, reason, code, detail}));
}

// Takes one request (and a join's own token) from the sender's slot; false
// when it has none left: the sender is told so at most once a second.
bool withinRate(Lobby& lobby, std::vector<LobbySend>& out, LobbyPort port, LobbyEndpoint from, uint8_t about,
                bool isJoin) {
    LobbyRateSlot& slot = slotOf(lobby, from.address);
    refill(lobby, slot);
    // Both budgets are tested before either is charged, so a join refused for want of join tokens
    // does not use up a request token as well.
    if (slot.requestTokens >= 1000 && (!isJoin || slot.joinTokens >= 1000)) {
        slot.requestTokens -= 1000;
        if (isJoin) slot.joinTokens -= 1000;
        return true;
    }
    ++lobby.counts.dropped;
    // `refusedAt` belongs to the slot, so the limit of one notice a second holds for all senders
    // that share it; 0 means none was sent yet. The 1 passed on below is the number of seconds to
    // wait.
    if (slot.refusedAt == 0 || lobby.now - slot.refusedAt >= 1000) {
        slot.refusedAt = lobby.now;
        refuse(lobby, out, from, about, LobbyRefusal::rateLimited, 0, 1, port);
    }
    return false;
}

// ---- Relays

void endRelay(Lobby& lobby, uint32_t index) {
    LobbyRelay& r = lobby.relays[index];
    // Makes a second call harmless. Without it the index would enter the free list twice, and two
    // matches could later be given the same relay.
    if (!r.live) return;
    for (const LobbyEndpoint& e : r.side) {
        auto at = lobby.relayByEndpoint.find(endpointKey(e));
        // Erased only if the entry still names this relay, so that another relay's entry is left
        // alone.
        if (at != lobby.relayByEndpoint.end() && at->second == index) lobby.relayByEndpoint.erase(at);
    }
    auto code = lobby.codes.find(r.code);
    // The code may have expired, been forgotten and been drawn again for another host while the
    // relay ran on. The comparison keeps such a newer code's link untouched.
    if (code != lobby.codes.end() && code->second.relay == int32_t(index)) code->second.relay = -1;
    // Must come after the lookups above, which need the endpoints and the code that this wipes.
    r = LobbyRelay{};
    lobby.freeRelays.push_back(index);
    --lobby.liveRelays;
}

// True for an endpoint on either side of a live relay. `relayByEndpoint` has one index per
// endpoint, so an endpoint can be in one relay at a time.
bool relayBusy(const Lobby& lobby, LobbyEndpoint e) { return lobby.relayByEndpoint.count(endpointKey(e)) != 0; }

// The caller has to check `relayBusy` for both endpoints and the relay limit beforehand; nothing
// is refused here, and an existing entry of an endpoint would be overwritten.
uint32_t startRelay(Lobby& lobby, uint32_t code, LobbyEndpoint host, LobbyEndpoint guest) {
    uint32_t index;
    if (!lobby.freeRelays.empty()) {
        index = lobby.freeRelays.back();
        lobby.freeRelays.pop_back();
    } else {
        index = uint32_t(lobby.relays.size());
        // May move the whole vector, so a reference into `relays` must not be kept across this
        // call. Indices stay valid, which is why codes and endpoints store those.
        lobby.relays.emplace_back();
    }
    LobbyRelay& r = lobby.relays[index];
    r.live = true;
    r.code = code;
    r.side[0] = host;
    r.side[1] = guest;
    r.bytes = 0;
    r.lastAt = lobby.now;
    for (int s = 0; s < 2; ++s) {
        // Each side has a budget of its own and starts with it full: two seconds of traffic.
        r.tokens[s] = 2ull * lobby.limits.relayBytesPerSecond;
        r.refilledAt[s] = lobby.now;
    }
    lobby.relayByEndpoint[endpointKey(host)] = index;
    lobby.relayByEndpoint[endpointKey(guest)] = index;
    ++lobby.liveRelays;
    return index;
}

// A datagram without the mark: forwarded if it comes from a relayed match.
void relayData(Lobby& lobby, LobbyEndpoint from, std::string_view bytes, std::vector<LobbySend>& out) {
    auto at = lobby.relayByEndpoint.find(endpointKey(from));
    if (at == lobby.relayByEndpoint.end() || bytes.empty() || bytes.size() > lobbyRelayLimit) {
        ++lobby.counts.dropped;
        return;
    }
    const uint32_t index = at->second;
    LobbyRelay& r = lobby.relays[index];
    // The map has entries for the two sides only, so a sender that is not the host (side 0) is the
    // guest (side 1).
    const int s = r.side[0] == from ? 0 : 1;
    const uint64_t cap = 2ull * lobby.limits.relayBytesPerSecond;
    const uint64_t elapsed = std::min<uint64_t>(lobby.now - r.refilledAt[s], 1000000);
    // Unlike the request tokens these are whole bytes, hence the division: at 20000 bytes a
    // second, 50 ms add 1000 bytes, up to a cap of 40000.
    r.tokens[s] = std::min(cap, r.tokens[s] + elapsed * lobby.limits.relayBytesPerSecond / 1000);
    r.refilledAt[s] = lobby.now;
    // A datagram over the rate is dropped before `lastAt` is set, so it does not keep an idle
    // relay alive.
    if (r.tokens[s] < bytes.size()) {
        ++lobby.counts.relayOverRate;
        return;
    }
    r.tokens[s] -= bytes.size();
    r.lastAt = lobby.now;
    r.bytes += bytes.size();
    // Both directions count towards one total. The datagram that takes it over the cap is not
    // forwarded; it ends the relay instead.
    if (r.bytes > lobby.limits.relayByteCap) {
        // The refusals go out before `endRelay`, which wipes the endpoints they are sent to. Their
        // `about` is 0, as no request is being answered.
        const uint32_t code = r.code;
        for (const LobbyEndpoint& e : r.side)
            refuse(lobby, out, e, 0, LobbyRefusal::relayLimit, code, 0);
        ++lobby.counts.relaysCapped;
        endRelay(lobby, index);
        return;
    }
    ++lobby.counts.relayedDatagrams;
    lobby.counts.relayedBytes += bytes.size();
    // The entry carries no bytes, only the flag and the other side's endpoint: the caller forwards
    // the datagram it has just received.
    out.push_back(LobbySend{LobbyPort::main, r.side[1 - s], true, {}});
}

// ---- Codes

void endCode(Lobby& lobby, LobbyCode& c, bool left) {
    // Ending twice would count the code down twice in `liveCodes` and queue it twice. The row
    // itself stays in `codes`, so this may be called while walking over that table, and
    // `whyNotLive` can still tell how the code ended.
    if (!c.live) return;
    c.live = false;
    c.left = left;
    c.since = lobby.now;
    // Has to precede the wiping below, which sets the key to 0.
    lobby.codeByHostKey.erase(c.hostKey);
    --lobby.liveCodes;
    LobbyRateSlot& slot = lobby.slots[c.slot];
    if (slot.codes > 0) --slot.codes;
    // Only a host that leaves takes its relay along. When a code merely expires, a relayed match
    // in progress runs on until it idles or reaches its cap.
    if (left && c.relay >= 0) endRelay(lobby, uint32_t(c.relay));
    // An ended code keeps no address, key or match.
    c.host = LobbyEndpoint{};
    c.hostKey = 0;
    c.matched = false;
    c.guest = LobbyEndpoint{};
    c.guestKey = 0;
    // The clock never runs backwards, so the queue is in order of time and `forgetEnded` need look
    // only at its front.
    lobby.ended.emplace_back(lobby.now, c.code);
    ++(left ? lobby.counts.left : lobby.counts.expired);
}

// Forgets the ended codes past their time or beyond their number, oldest first.
void forgetEnded(Lobby& lobby) {
    while (!lobby.ended.empty() && (lobby.ended.size() > lobby.limits.maxTombstones ||
                                    lobby.now - lobby.ended.front().first >= lobby.limits.tombstoneMillis)) {
        auto at = lobby.codes.find(lobby.ended.front().second);
        // With the row gone the number can be drawn again, and a question about it is answered
        // with unknownCode instead of expired or hostLeft.
        if (at != lobby.codes.end() && !at->second.live) lobby.codes.erase(at);
        lobby.ended.pop_front();
    }
}

LobbyRegistered registration(const Lobby& lobby, const LobbyCode& c) {
    // Whole seconds, rounded down, in 16 bits: a life of 30500 ms is announced as 30.
    return LobbyRegistered{c.hostKey, c.code, c.host, c.hostNat, uint16_t(lobby.limits.codeLifeMillis / 1000),
                           uint16_t(lobby.limits.refreshMillis / 1000)};
}

void hostRegister(Lobby& lobby, LobbyEndpoint from, const LobbyRegister& m, std::vector<LobbySend>& out) {
    const uint8_t about = uint8_t(LobbyType::hostRegister);
    auto known = lobby.codeByHostKey.find(m.hostKey);
    // Looked up before the limits are tested, so a repeated register neither takes a second code
    // nor is refused because the lobby has filled up in the meantime.
    if (known != lobby.codeByHostKey.end()) {
        // The same register again (its answer lost, or a copy): answered
        // alike, and only to the endpoint that registered.
        const LobbyCode& c = lobby.codes.at(known->second);
        if (c.host == from) send(out, LobbyPort::main, from, encodeLobbyRegistered(registration(lobby, c)));
        else ++lobby.counts.dropped;
        return;
    }
    // Key 0 is what `endCode` leaves in an ended code, so it cannot stand for a live one.
    if (m.hostKey == 0) {
        ++lobby.counts.dropped;
        return;
    }
    uint32_t slotIndex = 0;
    // The slot's index is stored in the code, so that `endCode` can lower the right count later.
    LobbyRateSlot& slot = slotOf(lobby, from.address, &slotIndex);
    if (lobby.liveCodes >= lobby.limits.maxCodes)
        return refuse(lobby, out, from, about, LobbyRefusal::lobbyFull, 0, uint16_t(lobby.limits.refreshMillis / 1000 * 6));
    if (slot.codes >= lobby.limits.maxCodesPerAddress)
        return refuse(lobby, out, from, about, LobbyRefusal::rateLimited, 0, uint16_t(lobby.limits.codeLifeMillis / 1000));
    uint32_t code = 0;
    bool found = false;
    for (uint32_t n = 0; n < newCodeTries && !found; ++n) {
        code = drawCode(lobby);
        // Ended codes still in the table count as taken, so a number is not given to a new host
        // while the old one is remembered.
        found = lobby.codes.count(code) == 0;
    }
    if (!found) return refuse(lobby, out, from, about, LobbyRefusal::lobbyFull, 0, 60);
    LobbyCode c{};
    c.code = code;
    c.live = true;
    c.hostKey = m.hostKey;
    c.host = from;
    c.hostNat = lobbyJudgeNat(from, m.probeSeen);
    c.openPort = m.openPort;
    c.since = lobby.now;
    c.slot = slotIndex;
    c.relay = -1;
    lobby.codes[code] = c;
    // The two tables must agree: a live code is in `codes` under its number and in `codeByHostKey`
    // under its key.
    lobby.codeByHostKey[m.hostKey] = code;
    ++lobby.liveCodes;
    ++slot.codes;
    ++lobby.counts.registered;
    send(out, LobbyPort::main, from, encodeLobbyRegistered(registration(lobby, c)));
}

// The code's refusal when it is not live: unknown, expired or left.
LobbyRefusal whyNotLive(const Lobby& lobby, uint32_t code) {
    // Meant for a code already found not to be live; for a live one it would say expired.
    auto at = lobby.codes.find(code);
    if (at == lobby.codes.end()) return LobbyRefusal::unknownCode;
    return at->second.left ? LobbyRefusal::hostLeft : LobbyRefusal::expired;
}

void refresh(Lobby& lobby, LobbyEndpoint from, const LobbyRefresh& m, std::vector<LobbySend>& out) {
    const uint8_t about = uint8_t(LobbyType::refresh);
    auto at = lobby.codes.find(m.code);
    if (at == lobby.codes.end() || !at->second.live) return refuse(lobby, out, from, about, whyNotLive(lobby, m.code), m.code, 0);
    LobbyCode& c = at->second;
    // A wrong key is told nothing about the code.
    if (c.hostKey != m.hostKey) return refuse(lobby, out, from, about, LobbyRefusal::unknownCode, m.code, 0);
    // With 7 as the last sequence, 6 is dropped, while 7 from the same endpoint is a repeat and is
    // answered again. From a different endpoint it takes at least 8, so a copy of an old refresh
    // cannot move the code elsewhere.
    if (m.sequence < c.sequence || (m.sequence == c.sequence && !(c.host == from))) {
        ++lobby.counts.dropped;  // an older refresh, replayed or overtaken
        return;
    }
    if (!(c.host == from)) {
        // The host's router gave it a new public endpoint: the code follows.
        LobbyRateSlot& old = lobby.slots[c.slot];
        if (old.codes > 0) --old.codes;
        slotOf(lobby, from.address, &c.slot).codes++;
        c.host = from;
    }
    c.sequence = m.sequence;
    c.hostNat = lobbyJudgeNat(from, m.probeSeen);
    c.openPort = m.openPort;
    // Restarts the code's life, which `lobbyTick` measures from here.
    c.since = lobby.now;
    ++lobby.counts.refreshed;
    send(out, LobbyPort::main, from, encodeLobbyRegistered(registration(lobby, c)));
}

void unregister(Lobby& lobby, LobbyEndpoint from, const LobbyUnregister& m) {
    auto at = lobby.codes.find(m.code);
    // The number, the key and the endpoint must all fit. A mismatch is dropped without an answer,
    // as this request has none.
    if (at == lobby.codes.end() || !at->second.live || at->second.hostKey != m.hostKey || !(at->second.host == from)) {
        ++lobby.counts.dropped;
        return;
    }
    endCode(lobby, at->second, true);
    // Runs last because it may erase the very row that `at` points to.
    forgetEnded(lobby);
}

void sendMatch(std::vector<LobbySend>& out, const LobbyCode& c) {
    // One record serves both sends: first as the guest should see it, then with role and peer
    // turned round for the host.
    LobbyMatched m{c.code, c.match, LobbyRole::guest, c.path, c.host, c.hostNat, c.guestNat};
    // On the direct way the guest must use the port that is open, not the one the lobby saw: if
    // the host was seen on 50123 with 7000 open, the guest is sent to 7000.
    if (c.path == LobbyPath::direct) m.peer = LobbyEndpoint{c.host.address, c.openPort};
    send(out, LobbyPort::main, c.guest, encodeLobbyMatched(m));
    m.role = LobbyRole::host;
    m.peer = c.guest;
    send(out, LobbyPort::main, c.host, encodeLobbyMatched(m));
}

void join(Lobby& lobby, LobbyEndpoint from, const LobbyJoin& m, std::vector<LobbySend>& out) {
    const uint8_t about = uint8_t(LobbyType::join);
    auto at = lobby.codes.find(m.code);
    if (at == lobby.codes.end() || !at->second.live) return refuse(lobby, out, from, about, whyNotLive(lobby, m.code), m.code, 0);
    LobbyCode& c = at->second;
    const bool relayLive = c.relay >= 0;
    // A repeat is recognised by key and endpoint together. A relayed match counts only while its
    // relay lives, and a match of another kind only if the guest does not now ask for the relay; a
    // guest whose punching failed therefore falls through to a new match.
    if (c.matched && c.guestKey == m.guestKey && c.guest == from &&
        (c.path == LobbyPath::relay ? relayLive : (m.flags & lobbyJoinRelay) == 0)) {
        // The same join again: the same answer to the same two endpoints.
        ++lobby.counts.answeredAgain;
        // Puts off the moment when `lobbyTick` forgets the match.
        c.matchedAt = lobby.now;
        return sendMatch(out, c);
    }
    // A host cannot be its own guest; on the relay way both sides would be the same endpoint.
    if (from == c.host) return refuse(lobby, out, from, about, LobbyRefusal::busy, m.code, 0);
    const LobbyNat guestNat = lobbyJudgeNat(from, m.probeSeen);
    const LobbyPath path = lobbyChoosePath(c.hostNat, c.openPort, guestNat, m.flags);
    if (path == LobbyPath::relay) {
        // A relay joins exactly two endpoints, each in no other relay.
        if (relayLive) {
            if (c.guestKey != m.guestKey) return refuse(lobby, out, from, about, LobbyRefusal::busy, m.code, 0);
            endRelay(lobby, uint32_t(c.relay));  // the same guest from a new endpoint: its old relay is dead
        }
        // Tested after the old relay is ended, as the host would otherwise still appear busy
        // through that relay.
        if (relayBusy(lobby, c.host) || relayBusy(lobby, from))
            return refuse(lobby, out, from, about, LobbyRefusal::busy, m.code, 0);
        if (lobby.liveRelays >= lobby.limits.maxRelays)
            return refuse(lobby, out, from, about, LobbyRefusal::relayFull, m.code, 60);
    }
    // Nothing has been changed for a refused join except a dead relay ended. From here the new
    // match replaces the code's previous one, since a code remembers a single guest.
    c.matched = true;
    c.matchedAt = lobby.now;
    // A new number for each new match; repeats are answered above and keep the old one.
    c.match = uint32_t(draw64(lobby));
    c.guestKey = m.guestKey;
    c.guest = from;
    c.guestNat = guestNat;
    c.path = path;
    if (path == LobbyPath::relay) c.relay = int32_t(startRelay(lobby, c.code, c.host, from));
    ++lobby.counts.matched[uint8_t(path)];
    sendMatch(out, c);
}

}  // namespace

// Compares the sender as the main port sees it with what the probe port reported. Seen on 50000 by
// both, the router keeps its port; 50000 and 50001 mean it picks one for each destination. Testing
// the address alone for "none" is enough, because the reader refuses half an endpoint.
LobbyNat lobbyJudgeNat(LobbyEndpoint seenByMain, LobbyEndpoint seenByProbe) {
    if (seenByProbe.address == 0) return LobbyNat::unknown;
    return seenByProbe == seenByMain ? LobbyNat::keepsPort : LobbyNat::symmetric;
}

// The order is the ranking: a wish for the relay beats even an open port, and an open port beats
// punching. An unknown router counts as one that cannot be punched, so keepsPort against unknown,
// without flags or an open port, gives the relay.
LobbyPath lobbyChoosePath(LobbyNat hostNat, uint16_t hostOpenPort, LobbyNat guestNat, uint8_t joinFlags) {
    if (joinFlags & lobbyJoinRelay) return LobbyPath::relay;
    if (hostOpenPort != 0) return LobbyPath::direct;
    // The host's punches reach a guest without a router, which answers where
    // they came from, whatever the host's router does.
    if (joinFlags & lobbyJoinReachable) return LobbyPath::punch;
    if (hostNat == LobbyNat::keepsPort && guestNat == LobbyNat::keepsPort) return LobbyPath::punch;
    return LobbyPath::relay;
}

void lobbyStart(Lobby& lobby, const LobbyLimits& limits, uint16_t mainPort, uint64_t testSeed) {
    lobby.limits = limits;
    lobby.port = mainPort;
    lobby.now = 0;
    lobby.random = testSeed;
    // Drawn after `random` is set, so that a seeded lobby also spreads its addresses over the
    // slots in a repeatable way.
    lobby.slotKey = draw64(lobby);
    lobby.liveCodes = 0;
    lobby.codes.clear();
    lobby.codeByHostKey.clear();
    lobby.ended.clear();
    lobby.relays.clear();
    lobby.freeRelays.clear();
    lobby.liveRelays = 0;
    lobby.relayByEndpoint.clear();
    // Rounded up to a power of two for the mask in `slotOf`: 5000 becomes 8192, 4096 stays, 0
    // gives one slot, and 16777216 is the most.
    uint32_t slots = 1;
    while (slots < limits.rateSlots && slots < (1u << 24)) slots <<= 1;
    lobby.slots.assign(slots, LobbyRateSlot{});
    for (LobbyRateSlot& s : lobby.slots) {
        // Slots start full, so the first requests after a start are not refused.
        s.requestTokens = 2000ull * limits.requestsPerSecond;
        s.joinTokens = 2000ull * limits.joinsPerSecond;
    }
    lobby.counts = LobbyCounts{};
}

void lobbyReceive(Lobby& lobby, LobbyPort port, LobbyEndpoint from, std::string_view bytes, uint64_t nowMillis,
                  std::vector<LobbySend>& out) {
    // The clock only moves forward. Times are subtracted as unsigned numbers, and a step back
    // would turn into an enormous elapsed time.
    if (nowMillis > lobby.now) lobby.now = nowMillis;
    if (forgedSender(lobby, from)) {
        ++lobby.counts.dropped;
        return;
    }
    LobbyMessage m{};
    std::string why;
    const LobbyRead read = readLobbyMessage(bytes, m, why);
    if (read == LobbyRead::notLobby) {
        // Relayed data does not touch the rate slots, since each relay side has its own byte
        // budget. The probe port forwards nothing.
        if (port == LobbyPort::main) relayData(lobby, from, bytes, out);
        else ++lobby.counts.dropped;
        return;
    }
    if (read == LobbyRead::malformed) {
        ++lobby.counts.dropped;
        return;
    }
    // `m.type` is set for another version's message too, but there its number need not mean a
    // join, so the join budget is charged only for a message fully read.
    const bool isJoin = read == LobbyRead::ok && m.type == LobbyType::join;
    // Comes after the malformed ones are dropped, which cost their sender no token, and before any
    // handler runs. A refusal leaves by the port the request came to.
    if (!withinRate(lobby, out, port, from, uint8_t(m.type), isJoin)) return;
    if (read == LobbyRead::otherVersion) {
        // Told the lobby's version, if the request is as long as the answer.
        if (bytes.size() >= lobbyMessageSize(LobbyType::error))
            refuse(lobby, out, from, uint8_t(m.type), LobbyRefusal::otherVersion, 0, lobbyProtocolVersion, port);
        else ++lobby.counts.dropped;
        return;
    }
    if (m.type == LobbyType::probe) {
        ++lobby.counts.probes;
        // Answered by the port that received it, so that a game probing both learns how each of
        // them sees it.
        send(out, port, from, encodeLobbyProbed(LobbyProbed{m.probe.key, from, uint8_t(port)}));
        return;
    }
    // All other requests belong to the main port, whose view of the sender becomes the endpoint
    // stored for a code or a match.
    if (port != LobbyPort::main) {
        ++lobby.counts.dropped;
        return;
    }
    switch (m.type) {
        case LobbyType::hostRegister: return hostRegister(lobby, from, m.hostRegister, out);
        case LobbyType::refresh: return refresh(lobby, from, m.refresh, out);
        case LobbyType::unregister: return unregister(lobby, from, m.unregister);
        case LobbyType::join: return join(lobby, from, m.join, out);
        default: ++lobby.counts.dropped;  // an answer sent to the lobby
    }
}

void lobbyTick(Lobby& lobby, uint64_t nowMillis) {
    if (nowMillis > lobby.now) lobby.now = nowMillis;
    const LobbyLimits& l = lobby.limits;
    // `endCode` leaves the row in place, so the loop's iterator stays valid; the erasing waits for
    // `forgetEnded` behind the loop.
    for (auto& [code, c] : lobby.codes) {
        if (c.live && lobby.now - c.since >= l.codeLifeMillis) endCode(lobby, c, false);
        // A match with a live relay is kept however old it is. Once a match is forgotten, the same
        // join counts as a new one and gets a new number.
        if (c.live && c.matched && c.relay < 0 && lobby.now - c.matchedAt >= l.matchKeptMillis) {
            c.matched = false;
            c.guest = LobbyEndpoint{};
            c.guestKey = 0;
        }
    }
    forgetEnded(lobby);
    // `endRelay` frees a place without shrinking the vector, so going through it by index is
    // unaffected.
    for (uint32_t i = 0; i < lobby.relays.size(); ++i) {
        if (lobby.relays[i].live && lobby.now - lobby.relays[i].lastAt >= l.relayIdleMillis) {
            ++lobby.counts.relaysIdled;
            endRelay(lobby, i);
        }
    }
}

std::string lobbyCountsLine(const Lobby& lobby) {
    const LobbyCounts& n = lobby.counts;
    // `uint64_t` is not the same type on all platforms, while `%llu` demands an unsigned long
    // long.
    auto u = [](uint64_t v) { return (unsigned long long)v; };
    auto refused = [&](LobbyRefusal r) { return u(n.refused[uint8_t(r)]); };
    char line[640];
    // The first three numbers are the present state, the others have grown since `lobbyStart`.
    // `matched` is indexed by `LobbyPath`, 1 to 3. A line too long for the buffer would be cut
    // off, not overrun it.
    std::snprintf(line, sizeof line,
                  "quirlzug-lobby: now codes %u, ended codes %zu, relays %u; since the start: codes registered %llu, "
                  "refreshed %llu, left %llu, expired %llu; matches direct %llu, punch %llu, relay %llu, answered "
                  "again %llu; refused unknown %llu, expired %llu, left %llu, full %llu, rate %llu, busy %llu, relay "
                  "full %llu, relay cap %llu, version %llu; probes %llu; relayed %llu datagrams, %llu bytes, over "
                  "rate %llu; relays idled %llu, capped %llu; dropped %llu",
                  lobby.liveCodes, lobby.ended.size(), lobby.liveRelays, u(n.registered), u(n.refreshed), u(n.left),
                  u(n.expired), u(n.matched[1]), u(n.matched[2]), u(n.matched[3]), u(n.answeredAgain),
                  refused(LobbyRefusal::unknownCode), refused(LobbyRefusal::expired), refused(LobbyRefusal::hostLeft),
                  refused(LobbyRefusal::lobbyFull), refused(LobbyRefusal::rateLimited), refused(LobbyRefusal::busy),
                  refused(LobbyRefusal::relayFull), refused(LobbyRefusal::relayLimit),
                  refused(LobbyRefusal::otherVersion), u(n.probes), u(n.relayedDatagrams), u(n.relayedBytes),
                  u(n.relayOverRate), u(n.relaysIdled), u(n.relaysCapped), u(n.dropped));
    return line;
}
