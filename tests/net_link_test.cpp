// The network link over loopback, with a peer of ENet's own made here: a
// break in which nothing gets through either way, as long as a session
// bears (it gives up after 2.5 s of silence), must not end the link. ENet
// sends an unanswered datagram again at ever longer intervals and looks at
// its timeout only as it does, so the link's timeout must outlast the first
// resend after the break, not just the break.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/enet_transport.h"

namespace {

double millisNow() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The peer's end drops every datagram that reaches it while this is set.
bool cutOff = false;
int ENET_CALLBACK dropWhileCut(ENetHost*, ENetEvent*) { return cutOff ? 1 : 0; }

// The game's link listening on a free loopback port, and the peer's host
// connected to it.
struct LinkPair {
    ENetHost* peerHost = nullptr;
    ENetPeer* peer = nullptr;
    int linkPeer = -1;         // the peer as the game's link numbers it
    bool linkLost = false;     // the game's link took the peer for gone
    double lastFromPeer = 0;   // when the game's link last heard from the peer

    bool open() {
        std::string error;
        uint16_t port = 0;
        for (uint16_t p = 47900; p < 48000 && port == 0; ++p)
            if (netLinkListen(p, error)) port = p;
        if (port == 0) return false;
        peerHost = enet_host_create(nullptr, 1, 2, 0, 0);
        if (peerHost == nullptr) return false;
        peerHost->checksum = enet_crc32;  // as the game sends
        peerHost->intercept = dropWhileCut;
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port;
        peer = enet_host_connect(peerHost, &address, 2, 0);
        const double until = millisNow() + 5000;
        bool peerConnected = false;
        while ((linkPeer < 0 || !peerConnected) && millisNow() < until) {
            peerConnected = servicePeer() || peerConnected;
            serviceLink();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return linkPeer >= 0 && peerConnected;
    }
    // Services the peer's end; true if it saw its connection made.
    bool servicePeer() {
        bool connected = false;
        ENetEvent e{};
        while (enet_host_service(peerHost, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
        return connected;
    }
    void serviceLink() {
        NetLinkEvent event{};
        while (netLinkService(event)) {
            if (event.kind == NetLinkEvent::connected) linkPeer = event.peer;
            if (event.kind == NetLinkEvent::received) lastFromPeer = millisNow();
            if (event.kind == NetLinkEvent::disconnected) linkLost = true;
        }
    }
    // Both sides send a frame's keys, as a race does sixty times a second.
    void exchange(bool peerSends) {
        netLinkSend(linkPeer, "keys", false);
        netLinkFlush();
        if (peerSends) enet_peer_send(peer, 0, enet_packet_create("keys", 4, 0));
    }
    // Runs the race for `millis`; during a break the peer's end sends
    // nothing and is not serviced, so it answers nothing either.
    void run(double millis, bool broken) {
        const double until = millisNow() + millis;
        while (millisNow() < until && !linkLost) {
            exchange(!broken);
            serviceLink();
            if (!broken) servicePeer();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    ~LinkPair() {
        if (peerHost != nullptr) enet_host_destroy(peerHost);
        netLinkClose();
    }
};

class LinkBreak : public testing::TestWithParam<int> {};

TEST_P(LinkBreak, KeepsTheLinkOnceTheWireIsBack) {
    LinkPair pair;
    ASSERT_TRUE(pair.open()) << "no loopback connection";
    pair.run(1000, false);
    ASSERT_FALSE(pair.linkLost);
    // The break: what the peer's end was sent meanwhile is lost, as on a cut wire.
    pair.run(GetParam(), true);
    cutOff = true;
    for (int i = 0; i < 8; ++i) pair.servicePeer();
    cutOff = false;
    const double backAt = millisNow();
    // ENet's resends after such a break come within about twice the break.
    pair.run(4000, false);
    EXPECT_FALSE(pair.linkLost) << "the link ended " << millisNow() - backAt << " ms after a break of "
                                << GetParam() << " ms";
    EXPECT_GT(pair.lastFromPeer, backAt) << "nothing came through after the break";
}

INSTANTIATE_TEST_SUITE_P(Millis, LinkBreak, testing::Values(1500, 2000, 2400));

}  // namespace
