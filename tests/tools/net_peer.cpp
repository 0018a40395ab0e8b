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
// Exit status 0 when it printed its answer, 1 when none came within 10 s.
#include <enet/enet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    std::fputs("usage: quirlzug-net-peer refuse PORT VERSION | knock HOST PORT VERSION CODE | break HOST PORT CODE\n",
               stderr);
    return 2;
}
