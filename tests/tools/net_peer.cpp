// A stranger on the network for the network play tests: a game of another
// protocol version, or a guest that breaks the protocol once it is in.
//
//   quirlzug-net-peer refuse PORT VERSION
//       listens on PORT and turns every game away as a host of protocol
//       VERSION would; prints "refused" once it has, within 10 s
//   quirlzug-net-peer knock HOST PORT VERSION CODE
//       connects as a guest of protocol VERSION with the join code CODE and
//       prints the answer: "welcome", or "refused N (host version V)"
//   quirlzug-net-peer break HOST PORT CODE
//       joins, then sends a message that is no message, and prints
//       "dropped" once the host has ended the connection
//   quirlzug-net-peer flood HOST PORT CODE SECONDS ADDRESS...
//       for SECONDS (or until SIGTERM), from each ADDRESS (one of this machine's): one peer
//       that says hello with a wrong code (never CODE) and knocks again as
//       soon as it is turned away, and one that connects and says nothing,
//       connecting again when dropped; then prints "wrong N busy B silent M":
//       the wrong codes refused, the hellos refused unread (a guest is in)
//       and the silent peers dropped
// Exit status 0 when it printed its answer, 1 when none came within 10 s.
#include <enet/enet.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/net_messages.h"

namespace {

void sendOn(ENetPeer* peer, const std::string& bytes) {
    enet_peer_send(peer, 1, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
}

// Services `host` until `handle` says it is done or 10 s have passed.
template <typename Handle>
int serve(ENetHost* host, Handle handle) {
    const enet_uint32 until = enet_time_get() + 10000;
    ENetEvent event{};
    while (enet_time_get() < until) {
        if (enet_host_service(host, &event, 50) <= 0) continue;
        const bool done = handle(event);
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (done) {
            enet_host_flush(host);
            return 0;
        }
    }
    std::puts("no answer");
    return 1;
}

ENetHost* connectTo(const char* name, const char* port, uint32_t version, ENetPeer*& peer) {
    ENetAddress address{};
    enet_address_set_host(&address, name);
    address.port = uint16_t(std::atoi(port));
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    host->checksum = enet_crc32;
    peer = enet_host_connect(host, &address, 2, version);
    return host;
}

NetMessage decoded(const ENetEvent& event) {
    NetMessage m{};
    std::string why;
    if (!decodeMessage({reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength}, m, why))
        m.type = NetType(0);
    return m;
}

volatile std::sig_atomic_t floodEnds = 0;
void endFlood(int) { floodEnds = 1; }

// One knocker of the flood: its own ENet host on one of the addresses.
struct Knocker {
    ENetHost* host;
    ENetPeer* peer;
    bool guesses;    // says hello with a wrong code; otherwise says nothing
    uint32_t tries;  // hellos sent
};

int flood(const char* hostName, const char* port, uint32_t code, int seconds, char** addresses, int count) {
    ENetAddress target{};
    enet_address_set_host(&target, hostName);
    target.port = uint16_t(std::atoi(port));
    std::vector<Knocker> knockers;
    for (int i = 0; i < count; ++i) {
        for (const bool guesses : {true, false}) {
            ENetAddress own{};
            if (enet_address_set_host_ip(&own, addresses[i]) != 0) return 2;
            own.port = 0;
            ENetHost* host = enet_host_create(&own, 1, 2, 0, 0);
            if (host == nullptr) {
                std::fprintf(stderr, "quirlzug-net-peer: cannot bind %s\n", addresses[i]);
                return 1;
            }
            host->checksum = enet_crc32;
            knockers.push_back({host, enet_host_connect(host, &target, 2, netProtocolVersion), guesses, 0});
        }
    }
    unsigned wrong = 0, busy = 0, silent = 0;
    const enet_uint32 until = enet_time_get() + enet_uint32(seconds) * 1000;
    std::signal(SIGTERM, endFlood);
    while (enet_time_get() < until && floodEnds == 0) {
        for (size_t i = 0; i < knockers.size(); ++i) {
            Knocker& k = knockers[i];
            ENetEvent event{};
            while (enet_host_service(k.host, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT && k.guesses) {
                    const uint32_t guess = 100000 + (code - 100000 + 1 + uint32_t(i) * 7919 + k.tries++) % 899999;
                    sendOn(k.peer, encodeHello({netProtocolVersion, guess == code ? guess + 1 : guess, NetFont::stroked, 0}));
                }
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    const NetMessage m = decoded(event);
                    if (m.type == NetType::refuse && m.refuse.why == NetRefusal::wrongCode) ++wrong;
                    if (m.type == NetType::refuse && m.refuse.why == NetRefusal::busy) ++busy;
                    enet_packet_destroy(event.packet);
                }
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    if (!k.guesses) ++silent;
                    k.peer = enet_host_connect(k.host, &target, 2, netProtocolVersion);
                }
            }
        }
        usleep(5000);
    }
    std::printf("wrong %u busy %u silent %u\n", wrong, busy, silent);
    for (Knocker& k : knockers) enet_host_destroy(k.host);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    enet_initialize();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "refuse" && argc == 4) {
        ENetAddress address{ENET_HOST_ANY, uint16_t(std::atoi(argv[2]))};
        ENetHost* host = enet_host_create(&address, 4, 2, 0, 0);
        if (host == nullptr) return 1;
        host->checksum = enet_crc32;
        const auto version = uint16_t(std::atoi(argv[3]));
        return serve(host, [&](const ENetEvent& event) {
            if (event.type != ENET_EVENT_TYPE_CONNECT) return false;
            sendOn(event.peer, encodeRefuse({NetRefusal::otherVersion, version, NetFont::stroked}));
            enet_peer_disconnect_later(event.peer, 0);
            std::puts("refused");
            return true;
        });
    }
    if (mode == "knock" && argc == 6) {
        ENetPeer* peer = nullptr;
        const auto version = uint16_t(std::atoi(argv[4]));
        ENetHost* host = connectTo(argv[2], argv[3], version, peer);
        const auto code = uint32_t(std::strtoul(argv[5], nullptr, 10));
        return serve(host, [&](const ENetEvent& event) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) sendOn(peer, encodeHello({version, code, NetFont::stroked, 0}));
            if (event.type != ENET_EVENT_TYPE_RECEIVE) return false;
            const NetMessage m = decoded(event);
            if (m.type == NetType::welcome) std::puts("welcome");
            if (m.type == NetType::refuse)
                std::printf("refused %d (host version %u)\n", int(m.refuse.why), unsigned(m.refuse.protocol));
            return m.type == NetType::welcome || m.type == NetType::refuse;
        });
    }
    if (mode == "break" && argc == 5) {
        ENetPeer* peer = nullptr;
        ENetHost* host = connectTo(argv[2], argv[3], netProtocolVersion, peer);
        const auto code = uint32_t(std::strtoul(argv[4], nullptr, 10));
        return serve(host, [&](const ENetEvent& event) {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
                sendOn(peer, encodeHello({netProtocolVersion, code, NetFont::stroked, 0}));
            if (event.type == ENET_EVENT_TYPE_RECEIVE && decoded(event).type == NetType::welcome)
                sendOn(peer, std::string("\xff\x00 no message", 13));
            if (event.type != ENET_EVENT_TYPE_DISCONNECT) return false;
            std::puts("dropped");
            return true;
        });
    }
    if (mode == "flood" && argc >= 7)
        return flood(argv[2], argv[3], uint32_t(std::strtoul(argv[4], nullptr, 10)), std::atoi(argv[5]), argv + 6,
                     argc - 6);
    std::fputs(
        "usage: quirlzug-net-peer refuse PORT VERSION | knock HOST PORT VERSION CODE | break HOST PORT CODE\n"
        "       | flood HOST PORT CODE SECONDS ADDRESS...\n",
        stderr);
    return 2;
}
