// The host's and the guest's walk to each other through the lobby's own
// logic, behind simulated home routers on a simulated clock: the way each
// pair of routers must take (punch, relay, direct), a punch that cannot get
// through ending in the relay, and the lobby's faults as each side sees them;
// and the code's check value as the join code at the host's door, on the
// in-memory transport.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "lobby/invite_code.h"
#include "lobby/lobby_server.h"
#include "net/lobby_walk.h"
#include "net/memory_transport.h"
#include "net/session.h"
#include "session_link.h"
#include "state/settings.h"

namespace {

uint64_t key(LobbyEndpoint e) { return uint64_t(e.address) << 16 | e.port; }

constexpr uint32_t lobbyAddress = 0xc0000201;  // on the internet
constexpr uint16_t lobbyPort = 47380;

// A home router: plain (keeps the source port), symmetric (a new port for
// each destination) or none; from outside it lets in only what answers an
// endpoint its inside has sent to (`lobbyOnly`: only the lobby's answers).
struct Router {
    enum Kind { none, keeps, symmetric } kind;
    bool lobbyOnly;
    uint32_t publicAddress;
    std::map<std::pair<uint64_t, uint64_t>, uint16_t> ports;  // (inside, destination) -> public port
    std::map<uint16_t, LobbyEndpoint> inside;                   // public port -> inside endpoint
    std::set<std::pair<uint16_t, uint64_t>> open;               // (public port, remote) let in
    uint16_t nextPort = 40000;

    LobbyEndpoint out(LobbyEndpoint from, LobbyEndpoint to) {
        if (kind == none) return from;
        uint16_t& port = ports[{key(from), kind == keeps ? 0 : key(to)}];
        if (port == 0) port = kind == keeps ? from.port : nextPort++;
        inside[port] = from;
        open.insert({port, key(to)});
        return {publicAddress, port};
    }
    bool in(LobbyEndpoint from, LobbyEndpoint& to) {
        if (kind == none) return true;
        if (lobbyOnly && from.address != lobbyAddress) return false;
        if (!open.count({to.port, key(from)}) || !inside.count(to.port)) return false;
        to = inside[to.port];
        return true;
    }
};

struct Side {
    LobbyEndpoint socket;  // inside its home
    Router router;
    bool begun = false;    // its walk has begun
    LobbyWalk walk{};
    std::vector<std::string> data;     // what came that is not the lobby's (ENet, in the game)
    LobbyEndpoint dataFrom{};
};

struct Packet {
    LobbyEndpoint from, to;
    std::string bytes;
};

struct World {
    Lobby lobby;
    bool lobbyDead = false;
    Side host, guest;
    std::deque<Packet> wire;  // on the internet, public endpoints
    double now = 0;

    World(Router::Kind hostKind, Router::Kind guestKind, LobbyLimits limits = {}) {
        lobbyStart(lobby, limits, lobbyPort, 7);
        host.socket = {hostKind == Router::none ? 0xc6336402u : 0x0a010002u, 47360};
        guest.socket = {guestKind == Router::none ? 0xcb007102u : 0x0a020002u, 5000};
        host.router = {hostKind, false, 0xc6336402u, {}, {}, {}};
        guest.router = {guestKind, false, 0xcb007102u, {}, {}, {}};
    }
    void send(Side& s, LobbyEndpoint to, const std::string& bytes) { wire.push_back({s.router.out(s.socket, to), to, bytes}); }
    void sendAll(Side& s, const std::vector<LobbyDatagram>& out) {
        for (const LobbyDatagram& d : out) send(s, d.to, d.bytes);
    }
    void arrive(Side& s, const Packet& p) {
        LobbyEndpoint to = p.to;
        if (!s.router.in(p.from, to) || !(to == s.socket)) return;
        if (isLobbyDatagram(p.bytes)) {
            std::vector<LobbyDatagram> out;
            lobbyWalkReceive(s.walk, p.from, p.bytes, now, out);
            sendAll(s, out);
        } else {
            s.data.push_back(p.bytes);
            s.dataFrom = p.from;
        }
    }
    void deliver() {
        for (int n = 0; n < 1000 && !wire.empty(); ++n) {
            const Packet p = wire.front();
            wire.pop_front();
            if (p.to.address == lobbyAddress) {
                if (lobbyDead) continue;
                std::vector<LobbySend> out;
                const LobbyPort port = p.to.port == lobbyPort ? LobbyPort::main : LobbyPort::probe;
                lobbyReceive(lobby, port, p.from, p.bytes, uint64_t(now), out);
                for (const LobbySend& s : out)
                    wire.push_back({{lobbyAddress, uint16_t(lobbyPort + uint16_t(s.port))}, s.to, s.relay ? p.bytes : s.bytes});
            } else if (p.to.address == host.router.publicAddress) {
                arrive(host, p);
            } else if (p.to.address == guest.router.publicAddress) {
                arrive(guest, p);
            }
        }
    }
    void tick(Side& s) {
        if (!s.begun) return;
        std::vector<LobbyDatagram> out;
        lobbyWalkTick(s.walk, now, out);
        sendAll(s, out);
    }
    // Runs the clock in steps of 5 ms until `done` or `millis` have passed.
    template <typename Done>
    void run(double millis, Done done) {
        for (const double until = now + millis; now < until && !done(); now += 5) {
            tick(host);
            tick(guest);
            deliver();
            if (int64_t(now) % 1000 == 0) lobbyTick(lobby, uint64_t(now));
        }
    }
    void hostBegins() {
        std::vector<LobbyDatagram> out;
        lobbyHostBegin(host.walk, {lobbyAddress, lobbyPort}, 11, {host.socket.address}, host.socket.port, now, out);
        host.begun = true;
        sendAll(host, out);
        run(2000, [&] { return host.walk.registered || host.walk.refused; });
    }
    void guestBegins(uint32_t code) {
        std::vector<LobbyDatagram> out;
        lobbyGuestBegin(guest.walk, {lobbyAddress, lobbyPort}, code, 22, {guest.socket.address}, guest.socket.port, now, out);
        guest.begun = true;
        sendAll(guest, out);
        run(10000, [&] { return guest.walk.stage == LobbyStage::ready || guest.walk.stage == LobbyStage::failed; });
    }
    // The guest connects where the walk says (ENet's first datagram), the host answers where it came from.
    bool connects() {
        send(guest, guest.walk.connectTo, "connect");
        deliver();
        if (host.data.empty() || host.data.back() != "connect") return false;
        send(host, host.dataFrom, "verify connect");
        deliver();
        return !guest.data.empty() && guest.data.back() == "verify connect";
    }
};

const char* pathName(LobbyPath p) { return p == LobbyPath::punch ? "punch" : p == LobbyPath::relay ? "relay" : "direct"; }

TEST(LobbyWalk, EachPairOfRoutersTakesItsWay) {
    struct Case {
        Router::Kind host, guest;
        bool guestLobbyOnly;  // the guest's router lets in nothing but the lobby: punches cannot pass
        LobbyPath way;
        const char* what;
    };
    const Case cases[] = {
        {Router::keeps, Router::keeps, false, LobbyPath::punch, "two routers that keep the port punch"},
        {Router::keeps, Router::symmetric, false, LobbyPath::relay, "a symmetric guest is relayed"},
        {Router::symmetric, Router::keeps, false, LobbyPath::relay, "a symmetric host is relayed"},
        {Router::symmetric, Router::symmetric, false, LobbyPath::relay, "two symmetric routers are relayed"},
        {Router::none, Router::keeps, false, LobbyPath::direct, "a public host is joined directly"},
        {Router::none, Router::symmetric, false, LobbyPath::direct, "a public host, a symmetric guest: direct"},
        {Router::symmetric, Router::none, false, LobbyPath::punch, "a public guest is punched to by the host"},
        {Router::keeps, Router::keeps, true, LobbyPath::relay, "a punch that cannot pass ends in the relay"},
    };
    for (const Case& c : cases) {
        World w(c.host, c.guest);
        w.guest.router.lobbyOnly = c.guestLobbyOnly;
        w.hostBegins();
        ASSERT_TRUE(w.host.walk.registered) << c.what;
        w.guestBegins(w.host.walk.code);
        ASSERT_EQ(w.guest.walk.stage, LobbyStage::ready) << c.what;
        EXPECT_STREQ(pathName(w.guest.walk.match.path), pathName(c.way)) << c.what;
        EXPECT_STREQ(pathName(w.host.walk.match.path), pathName(c.way)) << c.what;
        EXPECT_EQ(w.guest.walk.askedRelay, c.guestLobbyOnly) << c.what;
        EXPECT_TRUE(w.connects()) << c.what;
        if (c.way == LobbyPath::relay) {
            EXPECT_EQ(w.guest.walk.connectTo.address, lobbyAddress) << c.what;
        }
        if (c.way == LobbyPath::punch) {
            // Met within a few punches (of 25 ms) after the lobby's answer.
            EXPECT_LT(w.now - w.guest.walk.punchFrom, 200) << c.what;
        }
    }
}

TEST(LobbyWalk, TheLobbysFaultsAreToldToEachSide) {
    {
        World w(Router::keeps, Router::keeps);
        w.hostBegins();
        w.guestBegins((w.host.walk.code + 1) % inviteCodeCount);
        EXPECT_EQ(w.guest.walk.stage, LobbyStage::failed);
        EXPECT_TRUE(w.guest.walk.refused && w.guest.walk.refusal == LobbyRefusal::unknownCode);
    }
    {
        // The host stopped refreshing: its code expires, and the guest is told so.
        World w(Router::keeps, Router::keeps);
        w.hostBegins();
        const uint32_t code = w.host.walk.code;
        w.host.walk.stage = LobbyStage::failed;
        w.run(125000, [] { return false; });
        w.guestBegins(code);
        EXPECT_TRUE(w.guest.walk.refused && w.guest.walk.refusal == LobbyRefusal::expired);
    }
    {
        // A lobby that does not answer: the guest gives up within a few seconds; the host says so and tries again.
        World w(Router::keeps, Router::keeps);
        w.lobbyDead = true;
        w.hostBegins();
        w.run(6000, [] { return false; });
        EXPECT_TRUE(w.host.walk.silent);
        EXPECT_FALSE(w.host.walk.registered);
        const double began = w.now;
        w.guestBegins(1234);
        EXPECT_EQ(w.guest.walk.stage, LobbyStage::failed);
        EXPECT_TRUE(w.guest.walk.silent);
        EXPECT_LT(w.now - began, 5000);
        // Back again: the host gets its code at its next try.
        w.lobbyDead = false;
        w.run(12000, [&] { return w.host.walk.registered; });
        EXPECT_TRUE(w.host.walk.registered);
        EXPECT_FALSE(w.host.walk.silent);
    }
    {
        // A full lobby refuses the host, which waits and tries again.
        LobbyLimits full{};
        full.maxCodes = 0;
        World w(Router::keeps, Router::keeps, full);
        w.hostBegins();
        EXPECT_TRUE(w.host.walk.refused && w.host.walk.refusal == LobbyRefusal::lobbyFull);
        EXPECT_EQ(w.host.walk.stage, LobbyStage::waiting);
    }
    {
        // The lobby forgot the code (restarted): the host's refresh is refused and it registers anew.
        World w(Router::keeps, Router::keeps);
        w.hostBegins();
        const uint32_t first = w.host.walk.code;
        lobbyStart(w.lobby, LobbyLimits{}, lobbyPort, 8);
        w.run(12000, [&] { return w.host.walk.registered && w.host.walk.code != first; });
        EXPECT_TRUE(w.host.walk.registered);
        EXPECT_NE(w.host.walk.code, first);
    }
}

TEST(LobbyWalk, ARelayThatReachesItsCapIsToldToBothSides) {
    LobbyLimits small{};
    small.relayByteCap = 4000;
    World w(Router::symmetric, Router::keeps, small);
    w.hostBegins();
    w.guestBegins(w.host.walk.code);
    ASSERT_EQ(w.guest.walk.stage, LobbyStage::ready);
    ASSERT_TRUE(w.connects());
    for (int n = 0; n < 40; ++n) {
        w.send(w.guest, w.guest.walk.connectTo, std::string(200, 'k'));
        w.deliver();
        w.now += 100;
    }
    EXPECT_TRUE(w.guest.walk.refused && w.guest.walk.refusal == LobbyRefusal::relayLimit);
    EXPECT_TRUE(w.host.walk.refused && w.host.walk.refusal == LobbyRefusal::relayLimit);
    EXPECT_TRUE(w.host.walk.registered) << "the host's code lives on";
}

TEST(LobbyWalk, TheCodesCheckValueLetsTheGuestInAndNothingElseDoes) {
    std::mt19937 random{3};
    for (const bool right : {false, true}) {
        memoryNetReset({5, 0, 0, 0, 0, 1});
        for (SessionSide& side : sessionSides) side = SessionSide{};
        setDefaultSettings();
        SessionSide& host = sessionSides[0];
        SessionSide& guest = sessionSides[1];
        std::string error;
        ASSERT_TRUE(netHostStart(host.session, sessionSetup<0>(0), sessionPort, error)) << error;
        const uint32_t code = 123456789;
        host.session.inviteCheck = inviteCheckValue(code);
        const uint32_t typed = right ? code : code + 1;
        ASSERT_TRUE(netJoinStart(guest.session, sessionSetup<1>(1), memoryEndAddress(0), sessionPort,
                                 inviteCheckValue(typed), error));
        for (int ms = 0; ms < 15000 && guest.session.joining; ++ms) runSides(1, random);
        EXPECT_EQ(netJoined(host.session), right);
        EXPECT_EQ(reported(guest, NetEventKind::joined), right);
        EXPECT_EQ(reported(host, NetEventKind::wrongCodes), !right);
        for (SessionSide& side : sessionSides) netLeave(side.session);
    }
}

TEST(LobbyWalk, TheHostRefreshesItsCode) {
    World w(Router::keeps, Router::keeps);
    w.hostBegins();
    const uint32_t code = w.host.walk.code;
    w.run(300000, [] { return false; });  // five minutes: far past the code's life without refreshes
    EXPECT_TRUE(w.host.walk.registered);
    EXPECT_EQ(w.host.walk.code, code);
    EXPECT_GE(w.host.walk.sequence, 25u);
    w.guestBegins(code);
    EXPECT_EQ(w.guest.walk.stage, LobbyStage::ready);
}

}  // namespace
