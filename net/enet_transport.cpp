// The ENet link: one ENet host, its peers numbered by their slot.
#include "net/enet_transport.h"

#include <enet/enet.h>

#include <chrono>
#include <cmath>

#include "net/net_messages.h"
#include "platform/texts.h"

namespace {

constexpr size_t peerLimit = 512;         // the guest, and strangers knocking at the door at the same time
constexpr size_t channelCount = 2;
constexpr uint8_t keyChannel = 0;         // unreliable, sequenced
constexpr uint8_t controlChannel = 1;     // reliable, ordered
constexpr size_t waitingDataLimit = 256 * 1024;  // what a peer may have ENet hold for it, at most
constexpr enet_uint32 closeMillis = 300;         // closing, the link waits this long for the peers to answer

struct NetLink {
    bool started;     // enet_initialize has run
    ENetHost* host;   // the local end: a listening host, or a guest's one-peer host
    bool kept;        // the guest's socket was opened first and is kept for every knock (netLinkOpen)
};

NetLink udp{};

bool start(std::string& error) {
    if (!udp.started) {
        if (enet_initialize() != 0) {
            error = tr("die Netzwerkbibliothek startet nicht");
            return false;
        }
        udp.started = true;
    }
    return true;
}

void limit(ENetHost* host) {
    host->checksum = enet_crc32;
    host->maximumPacketSize = netMessageLimit;
    host->maximumWaitingData = waitingDataLimit;
}

// How long ENet lets a reliable datagram go unanswered before it takes the
// peer for gone. It sends one again after 1, 3, 7, 15... of its timeouts
// and looks at the time only as it does: after a break of P ms in which
// nothing gets through, the next send, the first to get through, comes at
// up to about 2P. So that no break the session bears (it gives up after
// 2.5 s of silence, and so notices a peer that is gone) ends the link, the
// link waits well over twice that. A host that does not answer at all is
// given up sooner.
constexpr enet_uint32 connectingMillis = 3000;
constexpr enet_uint32 connectedMillis = 8000;

// Pings four times a second.
void watch(ENetPeer* peer, enet_uint32 timeoutMillis) {
    enet_peer_timeout(peer, 0, timeoutMillis, timeoutMillis);
    enet_peer_ping_interval(peer, 250);
}
// ENet drops unreliable datagrams while it sees loss (its throttle); the
// keys' datagrams must keep going out, since each repeats what is lost.
void keepSending(ENetPeer* peer) {
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

int peerNumber(const ENetPeer* peer) { return int(peer - udp.host->peers); }

}  // namespace

bool netLinkListen(uint16_t port, std::string& error) {
    if (!start(error)) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    udp.host = enet_host_create(&address, peerLimit, channelCount, 0, 0);
    if (udp.host == nullptr) {
        error = filled(tr("UDP-Port %s ist nicht zu haben (hört dort schon ein anderes Spiel?)"), {std::to_string(port)});
        return false;
    }
    limit(udp.host);
    return true;
}

bool netLinkConnect(const std::string& host, uint16_t port, uint32_t data, std::string& error) {
    if (!start(error)) return false;
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        error = filled(tr("der Rechner %s ist nicht zu finden"), {host});
        return false;
    }
    address.port = port;
    if (udp.kept && udp.host != nullptr) {
        // The socket the routers were opened for: the same one for every knock.
        for (size_t i = 0; i < udp.host->peerCount; ++i) enet_peer_reset(&udp.host->peers[i]);
    } else {
        // Knocking again after a break: a new socket, as from a new address.
        if (udp.host != nullptr) enet_host_destroy(udp.host);
        udp.host = enet_host_create(nullptr, 1, channelCount, 0, 0);
        if (udp.host == nullptr) {
            error = tr("kein UDP-Socket zu haben");
            return false;
        }
        limit(udp.host);
    }
    ENetPeer* peer = enet_host_connect(udp.host, &address, channelCount, data);
    if (peer == nullptr) {
        error = filled(tr("keine Verbindung zu %s möglich"), {host});
        return false;
    }
    watch(peer, connectingMillis);
    return true;
}

bool netLinkOpen(std::string& error) {
    if (!start(error)) return false;
    // Bound at once, so that its port is known before the first datagram.
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    if (udp.host == nullptr) udp.host = enet_host_create(&any, 1, channelCount, 0, 0);
    if (udp.host == nullptr) {
        error = tr("kein UDP-Socket zu haben");
        return false;
    }
    limit(udp.host);
    udp.kept = true;
    return true;
}

_ENetHost* netLinkEnetHost() { return udp.host; }

int netLinkFd() { return udp.host != nullptr ? int(udp.host->socket) : -1; }

bool netLinkService(NetLinkEvent& event) {
    if (udp.host == nullptr) return false;
    ENetEvent e{};
    for (;;) {
        if (enet_host_service(udp.host, &e, 0) <= 0) return false;
        event.peer = peerNumber(e.peer);
        event.bytes.clear();
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                watch(e.peer, connectedMillis);
                keepSending(e.peer);
                event.kind = NetLinkEvent::connected;
                event.data = e.data;
                return true;
            case ENET_EVENT_TYPE_RECEIVE:
                event.kind = NetLinkEvent::received;
                event.reliable = e.channelID == controlChannel;
                event.bytes.assign(reinterpret_cast<const char*>(e.packet->data), e.packet->dataLength);
                enet_packet_destroy(e.packet);
                return true;
            case ENET_EVENT_TYPE_DISCONNECT:
                event.kind = NetLinkEvent::disconnected;
                return true;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
}

void netLinkSend(int peer, const std::string& bytes, bool reliable) {
    if (udp.host == nullptr || peer < 0 || size_t(peer) >= udp.host->peerCount) return;
    ENetPeer* target = &udp.host->peers[peer];
    if (target->state != ENET_PEER_STATE_CONNECTED) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return;
    if (enet_peer_send(target, reliable ? controlChannel : keyChannel, packet) != 0) enet_packet_destroy(packet);
}

void netLinkFlush() {
    if (udp.host != nullptr) enet_host_flush(udp.host);
}

NetLinkPeer netLinkPeer(int peer) {
    NetLinkPeer about{};
    if (udp.host == nullptr || peer < 0 || size_t(peer) >= udp.host->peerCount) return about;
    const ENetPeer& p = udp.host->peers[peer];
    char ip[64] = "";
    enet_address_get_host_ip(&p.address, ip, sizeof ip);
    about.address = ip;
    about.port = p.address.port;
    about.roundTrip = p.roundTripTime;
    about.deviation = p.roundTripTimeVariance;
    return about;
}

void netLinkDisconnect(int peer) {
    if (udp.host == nullptr || peer < 0 || size_t(peer) >= udp.host->peerCount) return;
    enet_peer_disconnect_later(&udp.host->peers[peer], 0);
}

uint32_t netLinkBytesSent() { return udp.host != nullptr ? udp.host->totalSentData : 0; }
uint32_t netLinkBytesReceived() { return udp.host != nullptr ? udp.host->totalReceivedData : 0; }

void netLinkClose() {
    if (udp.host == nullptr) return;
    // Disconnecting later lets what is queued (a last message) arrive first;
    // a peer that does not answer within a moment is dropped all the same.
    bool waiting = false;
    for (size_t i = 0; i < udp.host->peerCount; ++i) {
        if (udp.host->peers[i].state != ENET_PEER_STATE_CONNECTED) continue;
        enet_peer_disconnect_later(&udp.host->peers[i], 0);
        waiting = true;
    }
    const enet_uint32 until = enet_time_get() + closeMillis;
    ENetEvent e{};
    while (waiting && enet_time_get() < until) {
        if (enet_host_service(udp.host, &e, 10) <= 0) continue;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        waiting = false;
        for (size_t i = 0; i < udp.host->peerCount; ++i)
            if (udp.host->peers[i].state != ENET_PEER_STATE_DISCONNECTED) waiting = true;
    }
    enet_host_destroy(udp.host);
    udp.host = nullptr;
    udp.kept = false;
}

namespace {

double steadyMillis() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

const NetTransport enetTransport{
    .listen = netLinkListen,
    .connect = netLinkConnect,
    .fd = netLinkFd,
    .receive = netLinkService,
    .send = netLinkSend,
    .flush = netLinkFlush,
    .disconnect = netLinkDisconnect,
    .peer = netLinkPeer,
    .bytesSent = netLinkBytesSent,
    .bytesReceived = netLinkBytesReceived,
    .close = netLinkClose,
    .now = steadyMillis,
};
