// The lobby's logic, fed datagrams and the time: codes registered, refreshed
// and expired; joins matched and the way chosen; relays; every bound; and
// forged, replayed and garbage input, which never reaches anyone it should
// not. Every answer the fixture sees is checked to be no longer than the
// request it answers.
#include <gtest/gtest.h>

#include <random>

#include "lobby/invite_code.h"
#include "lobby/lobby_server.h"

namespace {

constexpr uint16_t lobbyPortNumber = 47380;
// Players on documentation addresses.
constexpr LobbyEndpoint hostAt{0xc6336414, 40000};    // 198.51.100.20
constexpr LobbyEndpoint guestAt{0xcb007107, 50000};   // 203.0.113.7
constexpr LobbyEndpoint otherAt{0xcb007108, 50001};   // 203.0.113.8
constexpr LobbyEndpoint strangerAt{0xcb007163, 666};  // 203.0.113.99

struct LobbyTest : ::testing::Test {
    Lobby lobby;
    uint64_t now = 1000;
    std::vector<LobbySend> out;

    void start(const LobbyLimits& limits = LobbyLimits{}) { lobbyStart(lobby, limits, lobbyPortNumber, 42); }
    void SetUp() override { start(); }

    // Feeds one datagram; the answers are in `out`.
    const std::vector<LobbySend>& feed(LobbyEndpoint from, const std::string& bytes, LobbyPort port = LobbyPort::main) {
        out.clear();
        lobbyReceive(lobby, port, from, bytes, now, out);
        for (const LobbySend& s : out) {
            if (s.to == from && !s.relay) {
                EXPECT_LE(s.bytes.size(), bytes.size()) << "an answer longer than its request";
            }
        }
        return out;
    }
    void tick() { lobbyTick(lobby, now); }

    // The one message sent to `to` in `out`, read; fails if there is not exactly one.
    LobbyMessage sentTo(LobbyEndpoint to) {
        LobbyMessage m{};
        int count = 0;
        for (const LobbySend& s : out) {
            if (!(s.to == to) || s.relay) continue;
            std::string why;
            EXPECT_EQ(readLobbyMessage(s.bytes, m, why), LobbyRead::ok) << why;
            ++count;
        }
        EXPECT_EQ(count, 1) << "messages to the endpoint";
        return m;
    }
    LobbyRefusal refusalTo(LobbyEndpoint to) {
        const LobbyMessage m = sentTo(to);
        EXPECT_EQ(m.type, LobbyType::error);
        return m.error.reason;
    }

    static LobbyEndpoint symmetricProbe(LobbyEndpoint e) { return {e.address, uint16_t(e.port + 1)}; }

    uint32_t registerHost(LobbyEndpoint at = hostAt, uint64_t key = 1, LobbyEndpoint probe = hostAt, uint16_t open = 0) {
        feed(at, encodeLobbyRegister({key, probe, open}));
        const LobbyMessage m = sentTo(at);
        EXPECT_EQ(m.type, LobbyType::registered);
        EXPECT_EQ(m.registered.hostKey, key);
        return m.registered.code;
    }
    // Joins and gives the guest's answer (the host's is checked to match it).
    LobbyMatched join(uint32_t code, LobbyEndpoint at = guestAt, uint64_t key = 2, LobbyEndpoint probe = guestAt,
                      uint8_t flags = 0, LobbyEndpoint host = hostAt) {
        feed(at, encodeLobbyJoin({code, key, probe, flags}));
        EXPECT_EQ(out.size(), 2u);
        const LobbyMessage g = sentTo(at), h = sentTo(host);
        EXPECT_EQ(g.type, LobbyType::matched);
        EXPECT_EQ(h.type, LobbyType::matched);
        EXPECT_EQ(g.matched.role, LobbyRole::guest);
        EXPECT_EQ(h.matched.role, LobbyRole::host);
        EXPECT_EQ(h.matched.peer, at);
        EXPECT_EQ(h.matched.path, g.matched.path);
        EXPECT_EQ(h.matched.match, g.matched.match);
        return g.matched;
    }
    LobbyRefusal joinRefused(uint32_t code, LobbyEndpoint at = guestAt, uint64_t key = 2, uint8_t flags = 0) {
        feed(at, encodeLobbyJoin({code, key, at, flags}));
        EXPECT_EQ(out.size(), 1u);
        return refusalTo(at);
    }
    // Whether a relayed datagram from `from` reaches `to` (and only it).
    bool relayed(LobbyEndpoint from, LobbyEndpoint to, const std::string& bytes = "enet") {
        feed(from, bytes);
        if (out.empty()) return false;
        EXPECT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0].relay);
        EXPECT_EQ(out[0].to, to);
        EXPECT_EQ(out[0].port, LobbyPort::main);
        return out[0].relay && out[0].to == to;
    }
};

// ---- Registration, refresh, expiry

TEST_F(LobbyTest, RegisteringGivesACodeThatARepeatDoesNotChange) {
    feed(hostAt, encodeLobbyRegister({1, hostAt, 0}));
    const LobbyMessage m = sentTo(hostAt);
    ASSERT_EQ(m.type, LobbyType::registered);
    EXPECT_EQ(m.registered.seen, hostAt);
    EXPECT_EQ(m.registered.expirySeconds, 120);
    EXPECT_EQ(m.registered.refreshSeconds, 10);
    EXPECT_LT(m.registered.code, inviteCodeCount);
    // Its answer lost, the host registers again: the same code.
    EXPECT_EQ(registerHost(), m.registered.code);
    EXPECT_EQ(lobby.liveCodes, 1u);
    // The same key from elsewhere is answered nowhere.
    EXPECT_TRUE(feed(otherAt, encodeLobbyRegister({1, otherAt, 0})).empty());
    EXPECT_NE(registerHost(otherAt, 5), m.registered.code);
    EXPECT_EQ(lobby.liveCodes, 2u);
}

TEST_F(LobbyTest, TheRouterIsJudgedByTheProbe) {
    struct Case {
        LobbyEndpoint probe;
        LobbyNat nat;
    };
    const Case cases[] = {
        {hostAt, LobbyNat::keepsPort},
        {symmetricProbe(hostAt), LobbyNat::symmetric},
        {{hostAt.address + 1, hostAt.port}, LobbyNat::symmetric},  // another public address for the other port
        {{}, LobbyNat::unknown},
    };
    uint64_t key = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(lobbyJudgeNat(hostAt, c.probe), c.nat);
        feed(hostAt, encodeLobbyRegister({key++, c.probe, 0}));
        EXPECT_EQ(sentTo(hostAt).registered.nat, c.nat);
    }
}

TEST_F(LobbyTest, ACodeLivesTwoMinutesAfterTheLastRefresh) {
    const uint32_t code = registerHost();
    now += 100000;
    feed(hostAt, encodeLobbyRefresh({code, 1, 1, hostAt, 0}));
    ASSERT_EQ(sentTo(hostAt).type, LobbyType::registered);
    now += 119000;
    tick();
    join(code);
    now += 1000;
    tick();
    EXPECT_EQ(joinRefused(code), LobbyRefusal::expired);
    feed(hostAt, encodeLobbyRefresh({code, 1, 2, hostAt, 0}));
    EXPECT_EQ(refusalTo(hostAt), LobbyRefusal::expired);
    // An ended code keeps no address, and is forgotten after ten minutes.
    EXPECT_EQ(lobby.codes.at(code).host, LobbyEndpoint{});
    EXPECT_EQ(lobby.codes.at(code).guest, LobbyEndpoint{});
    now += 600000;
    tick();
    EXPECT_EQ(joinRefused(code), LobbyRefusal::unknownCode);
    EXPECT_TRUE(lobby.codes.empty());
}

TEST_F(LobbyTest, OnlyTheHostsNewestRefreshCounts) {
    const uint32_t code = registerHost();
    // Without the key: nothing said about the code.
    feed(strangerAt, encodeLobbyRefresh({code, 999, 5, strangerAt, 0}));
    EXPECT_EQ(refusalTo(strangerAt), LobbyRefusal::unknownCode);
    // The host's router moved it: the code follows its newer refresh.
    const LobbyEndpoint moved{hostAt.address, 40404};
    feed(moved, encodeLobbyRefresh({code, 1, 3, moved, 0}));
    EXPECT_EQ(sentTo(moved).registered.seen, moved);
    // An older refresh, replayed from the old endpoint, is ignored.
    EXPECT_TRUE(feed(hostAt, encodeLobbyRefresh({code, 1, 2, hostAt, 0})).empty());
    EXPECT_TRUE(feed(hostAt, encodeLobbyRefresh({code, 1, 3, hostAt, 0})).empty());
    EXPECT_EQ(join(code, guestAt, 2, guestAt, 0, moved).peer, moved);
    // A copy of the newest from the host itself is answered again.
    feed(moved, encodeLobbyRefresh({code, 1, 3, moved, 0}));
    EXPECT_EQ(sentTo(moved).type, LobbyType::registered);
}

TEST_F(LobbyTest, AHostThatLeavesEndsItsCode) {
    const uint32_t code = registerHost();
    // Not with a wrong key, nor from elsewhere.
    feed(hostAt, encodeLobbyUnregister({code, 2}));
    feed(strangerAt, encodeLobbyUnregister({code, 1}));
    EXPECT_EQ(lobby.liveCodes, 1u);
    EXPECT_TRUE(feed(hostAt, encodeLobbyUnregister({code, 1})).empty());
    EXPECT_EQ(lobby.liveCodes, 0u);
    EXPECT_EQ(joinRefused(code), LobbyRefusal::hostLeft);
}

// ---- Joins and the way

TEST_F(LobbyTest, TheWayFollowsBothRouters) {
    struct Case {
        LobbyNat host;
        uint16_t openPort;
        LobbyNat guest;
        uint8_t flags;
        LobbyPath path;
    };
    const LobbyNat keeps = LobbyNat::keepsPort, sym = LobbyNat::symmetric, unknown = LobbyNat::unknown;
    const Case cases[] = {
        {keeps, 0, keeps, 0, LobbyPath::punch},
        {keeps, 0, sym, 0, LobbyPath::relay},
        {sym, 0, keeps, 0, LobbyPath::relay},
        {sym, 0, sym, 0, LobbyPath::relay},
        {unknown, 0, keeps, 0, LobbyPath::relay},
        {keeps, 0, unknown, 0, LobbyPath::relay},
        {sym, 47360, sym, 0, LobbyPath::direct},       // a mapped port: whatever the routers
        {keeps, 47360, keeps, 0, LobbyPath::direct},
        {keeps, 47360, keeps, lobbyJoinRelay, LobbyPath::relay},  // the guest's earlier try failed
        {keeps, 0, keeps, lobbyJoinRelay, LobbyPath::relay},
        {sym, 0, unknown, lobbyJoinReachable, LobbyPath::punch},  // a guest without a router answers the host's punches
    };
    uint64_t key = 10;
    for (const Case& c : cases) {
        EXPECT_EQ(lobbyChoosePath(c.host, c.openPort, c.guest, c.flags), c.path);
        // The same through the lobby, each case a host and a guest of its own.
        const LobbyEndpoint host{hostAt.address + uint32_t(key), 40000}, guest{guestAt.address + uint32_t(key), 50000};
        auto probeFor = [](LobbyEndpoint e, LobbyNat nat) {
            return nat == LobbyNat::keepsPort ? e : nat == LobbyNat::symmetric ? symmetricProbe(e) : LobbyEndpoint{};
        };
        const uint32_t code = registerHost(host, key, probeFor(host, c.host), c.openPort);
        const LobbyMatched m = join(code, guest, key, probeFor(guest, c.guest), c.flags, host);
        EXPECT_EQ(m.path, c.path) << key;
        EXPECT_EQ(m.hostNat, c.host) << key;
        EXPECT_EQ(m.guestNat, c.guest) << key;
        // The guest is sent to the host's public endpoint, or its open port at the same address.
        const LobbyEndpoint peer = c.path == LobbyPath::direct ? LobbyEndpoint{host.address, c.openPort} : host;
        EXPECT_EQ(m.peer, peer) << key;
        ++key;
    }
}

TEST_F(LobbyTest, ARepeatedJoinIsAnsweredAlikeAndMakesNothingNew) {
    const uint32_t code = registerHost(hostAt, 1, symmetricProbe(hostAt));
    const LobbyMatched first = join(code);
    ASSERT_EQ(first.path, LobbyPath::relay);
    for (int n = 0; n < 3; ++n) {
        const LobbyMatched again = join(code);
        EXPECT_EQ(again.match, first.match);
    }
    EXPECT_EQ(lobby.liveRelays, 1u);
    EXPECT_EQ(lobby.counts.matched[uint8_t(LobbyPath::relay)], 1u);
    // A second guest cannot take the host's relay while it lives.
    EXPECT_EQ(joinRefused(code, otherAt, 3), LobbyRefusal::busy);
    EXPECT_TRUE(relayed(guestAt, hostAt));
    // Once it has idled out, the next guest may.
    now += 20000;
    tick();
    EXPECT_EQ(lobby.liveRelays, 0u);
    EXPECT_EQ(join(code, otherAt, 3).path, LobbyPath::relay);
}

TEST_F(LobbyTest, APunchThatFailedAsksForTheRelay) {
    const uint32_t code = registerHost();
    const LobbyMatched punch = join(code);
    ASSERT_EQ(punch.path, LobbyPath::punch);
    EXPECT_EQ(lobby.liveRelays, 0u);
    const LobbyMatched relay = join(code, guestAt, 2, guestAt, lobbyJoinRelay);
    EXPECT_EQ(relay.path, LobbyPath::relay);
    EXPECT_NE(relay.match, punch.match);
    EXPECT_TRUE(relayed(hostAt, guestAt));
}

TEST_F(LobbyTest, WrongCodesAndSelfJoinsAreRefused) {
    const uint32_t code = registerHost();
    EXPECT_EQ(joinRefused((code + 1) % inviteCodeCount), LobbyRefusal::unknownCode);
    // The host joining its own code from its own endpoint would relay to itself.
    EXPECT_EQ(joinRefused(code, hostAt, 9, lobbyJoinRelay), LobbyRefusal::busy);
    EXPECT_EQ(lobby.liveRelays, 0u);
}

// ---- Relays

TEST_F(LobbyTest, ARelayForwardsOnlyBetweenItsTwoEndpoints) {
    const uint32_t code = registerHost(hostAt, 1, symmetricProbe(hostAt));
    ASSERT_EQ(join(code).path, LobbyPath::relay);
    EXPECT_TRUE(relayed(hostAt, guestAt));
    EXPECT_TRUE(relayed(guestAt, hostAt));
    // A stranger, the right address with another port, the probe port: dropped.
    EXPECT_FALSE(relayed(strangerAt, hostAt));
    EXPECT_FALSE(relayed({guestAt.address, uint16_t(guestAt.port + 1)}, hostAt));
    feed(guestAt, "enet", LobbyPort::probe);
    EXPECT_TRUE(out.empty());
    // A lobby message from a relayed side is read, never forwarded.
    feed(hostAt, encodeLobbyRefresh({code, 1, 1, symmetricProbe(hostAt), 0}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(sentTo(hostAt).type, LobbyType::registered);
    // Empty and oversized datagrams are dropped.
    EXPECT_FALSE(relayed(hostAt, guestAt, ""));
    EXPECT_FALSE(relayed(hostAt, guestAt, std::string(lobbyRelayLimit + 1, 'x')));
    EXPECT_TRUE(relayed(hostAt, guestAt, std::string(lobbyRelayLimit, 'x')));
}

TEST_F(LobbyTest, ARelayEndsAtItsByteCapOrWhenIdle) {
    LobbyLimits limits;
    limits.relayByteCap = 1000;
    start(limits);
    const uint32_t code = registerHost(hostAt, 1, symmetricProbe(hostAt));
    join(code);
    const std::string datagram(100, 'd');
    for (int n = 0; n < 10; ++n) ASSERT_TRUE(relayed(n % 2 ? hostAt : guestAt, n % 2 ? guestAt : hostAt, datagram)) << n;
    // The eleventh goes past the cap: both sides are told, and the relay is gone.
    feed(hostAt, datagram);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(refusalTo(hostAt), LobbyRefusal::relayLimit);
    EXPECT_EQ(refusalTo(guestAt), LobbyRefusal::relayLimit);
    EXPECT_FALSE(relayed(guestAt, hostAt));
    EXPECT_EQ(lobby.liveRelays, 0u);
    EXPECT_TRUE(lobby.relayByEndpoint.empty());

    // Another, idle: alive just before the timeout, gone at it.
    start();
    const uint32_t second = registerHost(hostAt, 1, symmetricProbe(hostAt));
    join(second);
    now += 19999;
    tick();
    EXPECT_TRUE(relayed(hostAt, guestAt));
    now += 20000;
    tick();
    EXPECT_FALSE(relayed(hostAt, guestAt));
    EXPECT_TRUE(lobby.relayByEndpoint.empty());
    EXPECT_EQ(lobby.counts.relaysIdled, 1u);
}

TEST_F(LobbyTest, ARelaysRateIsBoundedEachWay) {
    const uint32_t code = registerHost(hostAt, 1, symmetricProbe(hostAt));
    join(code);
    // A burst of twice the rate passes, then only what the rate refills.
    const std::string datagram(1024, 'd');
    int passed = 0;
    for (int n = 0; n < 200; ++n) passed += relayed(hostAt, guestAt, datagram);
    EXPECT_EQ(passed, 64);  // 2 x 32768 bytes
    EXPECT_TRUE(relayed(guestAt, hostAt, datagram));  // the other way has its own
    now += 1000;
    passed = 0;
    for (int n = 0; n < 200; ++n) passed += relayed(hostAt, guestAt, datagram);
    EXPECT_EQ(passed, 32);
    // The game's own traffic, 64 datagrams of 60 bytes a second each way, is never touched.
    now += 2000;
    for (int n = 0; n < 64 * 30; ++n) {
        now += n % 4 == 0 ? 16 : 15;
        ASSERT_TRUE(relayed(hostAt, guestAt, std::string(60, 'g')));
        ASSERT_TRUE(relayed(guestAt, hostAt, std::string(60, 'g')));
    }
}

// ---- Bounds

TEST_F(LobbyTest, AFullLobbyRefusesNewCodes) {
    LobbyLimits limits;
    limits.maxCodes = 3;
    start(limits);
    for (uint32_t n = 0; n < 3; ++n) registerHost({hostAt.address + n, 40000}, n + 1);
    feed({hostAt.address + 3, 40000}, encodeLobbyRegister({4, {}, 0}));
    EXPECT_EQ(refusalTo({hostAt.address + 3, 40000}), LobbyRefusal::lobbyFull);
    // Once one has expired, there is room again.
    now += 60000;
    feed(hostAt, encodeLobbyRefresh({lobby.codeByHostKey.at(1), 1, 1, {}, 0}));
    now += 60000;
    tick();
    EXPECT_EQ(lobby.liveCodes, 1u);
    registerHost({hostAt.address + 3, 40000}, 4);
}

TEST_F(LobbyTest, OneAddressHoldsFewCodes) {
    LobbyLimits limits;
    limits.maxCodesPerAddress = 2;
    start(limits);
    registerHost({hostAt.address, 1}, 1);
    registerHost({hostAt.address, 2}, 2);
    feed({hostAt.address, 3}, encodeLobbyRegister({3, {}, 0}));
    EXPECT_EQ(refusalTo({hostAt.address, 3}), LobbyRefusal::rateLimited);
    registerHost(otherAt, 4);
    // One left: room for another from there.
    feed({hostAt.address, 1}, encodeLobbyUnregister({lobby.codeByHostKey.at(1), 1}));
    registerHost({hostAt.address, 3}, 3);
}

TEST_F(LobbyTest, JoinsPerAddressAreLimited) {
    const uint32_t code = registerHost();
    // A guesser: a burst of eight joins a second, then four a second; told once a second.
    int answered = 0, limited = 0, silent = 0;
    for (int n = 0; n < 20; ++n) {
        feed(strangerAt, encodeLobbyJoin({(code + 1 + uint32_t(n)) % inviteCodeCount, 5, {}, 0}));
        if (out.empty()) ++silent;
        else if (refusalTo(strangerAt) == LobbyRefusal::rateLimited) ++limited;
        else ++answered;
    }
    EXPECT_EQ(answered, 8);
    EXPECT_EQ(limited, 1);
    EXPECT_EQ(silent, 11);
    // Another address is not held up.
    EXPECT_EQ(join(code).path, LobbyPath::punch);
    now += 1000;
    answered = 0;
    for (int n = 0; n < 20; ++n) {
        feed(strangerAt, encodeLobbyJoin({(code + 100 + uint32_t(n)) % inviteCodeCount, 5, {}, 0}));
        answered += !out.empty() && refusalTo(strangerAt) == LobbyRefusal::unknownCode;
    }
    EXPECT_EQ(answered, 4);
}

TEST_F(LobbyTest, AllRequestsPerAddressAreLimited) {
    int probed = 0;
    for (int n = 0; n < 100; ++n) {
        feed(strangerAt, encodeLobbyProbe({uint64_t(n)}), n % 2 ? LobbyPort::probe : LobbyPort::main);
        probed += out.size() == 1 && out[0].bytes.size() == lobbyMessageSize(LobbyType::probed);
    }
    EXPECT_EQ(probed, 40);
}

TEST_F(LobbyTest, AFullRelayRefusesTheRelayOnly) {
    LobbyLimits limits;
    limits.maxRelays = 1;
    start(limits);
    const uint32_t first = registerHost(hostAt, 1, symmetricProbe(hostAt));
    join(first);
    const LobbyEndpoint secondHost{hostAt.address + 1, 40000};
    const uint32_t second = registerHost(secondHost, 2, symmetricProbe(secondHost));
    EXPECT_EQ(joinRefused(second, otherAt, 3), LobbyRefusal::relayFull);
    // A punch needs no relay.
    const LobbyEndpoint thirdHost{hostAt.address + 2, 40000};
    const uint32_t third = registerHost(thirdHost, 3, thirdHost);
    EXPECT_EQ(join(third, otherAt, 3, otherAt, 0, thirdHost).path, LobbyPath::punch);
}

// ---- Forged, replayed and garbage input

TEST_F(LobbyTest, ForgedSendersAreNeverAnswered) {
    const LobbyEndpoint forged[] = {
        {0, 5000},          {0xc6336414, 0},     {0xffffffff, 5000},  {0xe0000001, 5000},  // multicast
        {0xf0000001, 5000}, {0x7f000001, lobbyPortNumber}, {0x7f000001, lobbyPortNumber + 1},  // the lobby itself
    };
    const uint32_t code = registerHost();
    for (const LobbyEndpoint& from : forged) {
        EXPECT_TRUE(feed(from, encodeLobbyProbe({1})).empty());
        EXPECT_TRUE(feed(from, encodeLobbyJoin({code, 3, {}, lobbyJoinRelay})).empty());
        EXPECT_TRUE(feed(from, encodeLobbyRegister({4, {}, 0})).empty());
    }
    EXPECT_EQ(lobby.liveCodes, 1u);
    EXPECT_EQ(lobby.liveRelays, 0u);
}

TEST_F(LobbyTest, AnswersSentToTheLobbyAndRequestsOnTheProbePortAreDropped) {
    const uint32_t code = registerHost();
    const std::string answers[] = {
        encodeLobbyProbed({1, hostAt, 0}),
        encodeLobbyRegistered({1, code, hostAt, LobbyNat::keepsPort, 120, 10}),
        encodeLobbyMatched({code, 1, LobbyRole::guest, LobbyPath::relay, hostAt, LobbyNat::unknown, LobbyNat::unknown}),
        encodeLobbyError({7, LobbyRefusal::busy, code, 0}),
        encodeLobbyPunch({1, LobbyRole::host}),
    };
    for (const std::string& a : answers) EXPECT_TRUE(feed(strangerAt, a).empty());
    EXPECT_TRUE(feed(guestAt, encodeLobbyJoin({code, 2, {}, 0}), LobbyPort::probe).empty());
    EXPECT_TRUE(feed(otherAt, encodeLobbyRegister({9, {}, 0}), LobbyPort::probe).empty());
    EXPECT_EQ(lobby.liveCodes, 1u);
}

TEST_F(LobbyTest, GarbageChangesNothingAndReachesNobody) {
    const uint32_t code = registerHost(hostAt, 1, symmetricProbe(hostAt));
    join(code);
    const std::string valid[] = {encodeLobbyJoin({code, 3, {}, 0}), encodeLobbyRefresh({code, 1, 9, hostAt, 0}),
                                 encodeLobbyRegister({5, {}, 0})};
    std::mt19937 random(7);
    for (int n = 0; n < 20000; ++n) {
        // Random bytes, or a valid request with a byte changed or cut, with or without the mark.
        std::string bytes = valid[n % 3];
        if (n % 4 == 0) {
            bytes.assign(random() % 80, '\0');
            for (char& ch : bytes) ch = char(random());
            if (n % 8 == 0 && bytes.size() >= 4) bytes.replace(0, 4, "QZLB");
        } else {
            bytes[7 + random() % (bytes.size() - 7)] ^= char(1 + random() % 255);
            if (n % 3 == 0) bytes.resize(random() % bytes.size());
        }
        // From strangers: never forwarded, never answered anywhere but to the sender.
        const LobbyEndpoint from{strangerAt.address + uint32_t(n % 50), uint16_t(1000 + n)};
        feed(from, bytes, n % 5 == 0 ? LobbyPort::probe : LobbyPort::main);
        for (const LobbySend& s : out) {
            EXPECT_FALSE(s.relay);
            EXPECT_EQ(s.to, from);
        }
        now += 1;
    }
    // The match is as it was.
    EXPECT_EQ(lobby.liveRelays, 1u);
    EXPECT_TRUE(relayed(hostAt, guestAt));
    EXPECT_TRUE(relayed(guestAt, hostAt));
}

TEST_F(LobbyTest, TheCountsLineHoldsNoAddress) {
    const uint32_t code = registerHost(hostAt, 1, symmetricProbe(hostAt));
    join(code);
    relayed(hostAt, guestAt);
    const std::string line = lobbyCountsLine(lobby);
    EXPECT_NE(line.find("relays 1"), std::string::npos) << line;
    EXPECT_NE(line.find("relay 1"), std::string::npos) << line;
    EXPECT_EQ(line.find("198.51"), std::string::npos) << line;
    EXPECT_EQ(line.find("203.0"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
