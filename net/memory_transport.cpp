// The in-memory network: every datagram, connect and disconnect is an item
// in flight with the time it arrives; an end's receive takes its items as
// they fall due, in the order of their times (and of their sending).
#include "net/memory_transport.h"

#include <algorithm>
#include <array>
#include <utility>
#include <random>
#include <vector>

#include "net/net_messages.h"

namespace {

constexpr int slotCount = 256;               // peers an end keeps (a host with strangers at its door)
constexpr double connectingMillis = 3000;    // a connect that is not answered ends after this
constexpr double linkTimeoutMillis = 8000;   // a break longer than this ends the connection
constexpr uint32_t headerBytes = 28;         // counted with each datagram (IP and UDP)

enum class ItemKind : uint8_t { connect, accept, datagram, farewell, gone };

struct Item {
    double at;            // when it arrives
    uint64_t order;       // sent before items of the same time with a higher one
    int end;              // where it arrives
    uint32_t generation;  // of that end (an end closed and opened again drops what was sent to it before)
    ItemKind kind;
    int slot;             // the peer at the arriving end (connect: the sender's slot)
    int fromEnd;          // connect: the sender
    uint32_t data;        // connect: the data; datagram: its sequence number
    bool reliable;
    std::string bytes;
    uint16_t port;        // connect: the port it is for
};

struct Slot {
    bool used;
    bool connected;       // both ends know of it
    bool closing;         // disconnected here: nothing more goes out or comes in
    int otherEnd;
    int otherSlot;        // -1 until the connect is answered
    uint32_t sequence;    // unreliable datagrams sent
    uint32_t newest;      // the newest unreliable one taken
    double lastReliable;  // when the last reliable item to the other end arrives
    bool orphaned;        // the other end moved away: nothing comes or goes any more, not even its end
};

struct End {
    bool open;
    bool listening;
    uint16_t port;
    uint32_t generation;
    Slot slots[slotCount];
    uint32_t sent;
    uint32_t received;
};

struct MemoryNet {
    MemoryLinkConditions conditions;
    double now;
    uint64_t order;
    std::mt19937 random;
    End ends[memoryEndCount];
    std::vector<Item> inFlight;
    bool timedOut;        // the current break has ended the connections
    int moves[memoryEndCount];  // how often each end's address has changed
};

MemoryNet net{};

double uniform() { return std::uniform_real_distribution<double>(0, 1)(net.random); }

bool broken(double at) { return at >= net.conditions.breakFrom && at < net.conditions.breakTo; }

// When an item sent now arrives; -1 if it is lost. A reliable item is never
// lost, only late; `after` keeps the reliable ones in order.
double arrival(bool reliable, double after) {
    double at = net.now;
    if (broken(at)) {
        if (!reliable) return -1;
        at = net.conditions.breakTo;
    }
    if (uniform() * 100 < net.conditions.lossPercent) {
        if (!reliable) return -1;
        at += 2 * net.conditions.delayMillis;
    }
    at += net.conditions.delayMillis + (uniform() * 2 - 1) * net.conditions.jitterMillis;
    at = std::max(at, net.now);
    return reliable ? std::max(at, after) : at;
}

void put(Item item) {
    item.order = ++net.order;
    item.generation = net.ends[item.end].generation;
    net.inFlight.push_back(std::move(item));
}

// The connection of `slot` at `end` ends: each side hears of it.
void breakConnection(int end, int slot, double at) {
    Slot& s = net.ends[end].slots[slot];
    put({at, 0, end, 0, ItemKind::gone, slot, 0, 0, true, {}, 0});
    if (s.otherSlot >= 0) put({at, 0, s.otherEnd, 0, ItemKind::gone, s.otherSlot, 0, 0, true, {}, 0});
    s.closing = true;
}

// A reliable item to the other end of `slot`; a break longer than the link's
// timeout ends the connection instead.
void sendReliable(int end, int slot, ItemKind kind, const std::string& bytes) {
    Slot& s = net.ends[end].slots[slot];
    if (broken(net.now) && net.conditions.breakTo - net.now > linkTimeoutMillis) {
        breakConnection(end, slot, net.now + linkTimeoutMillis);
        return;
    }
    s.lastReliable = arrival(true, s.lastReliable);
    put({s.lastReliable, 0, s.otherEnd, 0, kind, s.otherSlot, end, 0, true, bytes, 0});
}

int freeSlot(const End& e) {
    for (int i = 0; i < slotCount; ++i)
        if (!e.slots[i].used) return i;
    return -1;
}

bool listenAt(int end, uint16_t port, std::string&) {
    End& e = net.ends[end];
    e = End{true, true, port, e.generation + 1, {}, 0, 0};
    return true;
}

bool connectFrom(int end, const std::string& host, uint16_t port, uint32_t data, std::string& error) {
    int target = -1;
    for (int i = 0; i < memoryEndCount; ++i)
        if (i != end && memoryEndAddress(i) == host) target = i;
    if (target < 0) {
        error = "cannot find the host " + host;
        return false;
    }
    End& e = net.ends[end];
    e = End{true, false, uint16_t(40000 + end), e.generation + 1, {}, 0, 0};
    e.slots[0] = Slot{true, false, false, target, -1, 0, 0, 0, false};
    // A connect is sent again until the try ends; one that cannot arrive by then is lost.
    const double at = arrival(true, 0);
    if (at < net.now + connectingMillis) put({at, 0, target, 0, ItemKind::connect, 0, end, data, true, {}, port});
    // Unanswered, the try ends; an answer makes this item stale.
    put({net.now + connectingMillis, 0, end, 0, ItemKind::gone, 0, -1, 0, true, {}, 0});
    return true;
}

// Takes one item that has arrived at `end`; false if none is due.
bool takeItem(int end, Item& item) {
    size_t best = net.inFlight.size();
    for (size_t i = 0; i < net.inFlight.size(); ++i) {
        const Item& it = net.inFlight[i];
        if (it.end != end || it.at > net.now) continue;
        if (best == net.inFlight.size() || it.at < net.inFlight[best].at ||
            (it.at == net.inFlight[best].at && it.order < net.inFlight[best].order))
            best = i;
    }
    if (best == net.inFlight.size()) return false;
    item = std::move(net.inFlight[best]);
    net.inFlight.erase(net.inFlight.begin() + std::ptrdiff_t(best));
    return true;
}

bool receiveAt(int end, NetLinkEvent& event) {
    End& e = net.ends[end];
    Item item;
    while (takeItem(end, item)) {
        if (!e.open || item.generation != e.generation) continue;
        event.peer = item.slot;
        event.bytes.clear();
        event.data = 0;
        event.reliable = false;
        switch (item.kind) {
            case ItemKind::connect: {
                if (!e.listening || e.port != item.port) continue;
                const int slot = freeSlot(e);
                if (slot < 0) continue;
                e.slots[slot] = Slot{true, true, false, item.fromEnd, item.slot, 0, 0, 0, false};
                sendReliable(end, slot, ItemKind::accept, {});
                // The answer carries this end's slot.
                net.inFlight.back().data = uint32_t(slot);
                event.kind = NetLinkEvent::connected;
                event.peer = slot;
                event.data = item.data;
                return true;
            }
            case ItemKind::accept: {
                Slot& s = e.slots[item.slot];
                if (!s.used || s.closing || s.connected) continue;
                s.connected = true;
                s.otherSlot = int(item.data);
                event.kind = NetLinkEvent::connected;
                return true;
            }
            case ItemKind::datagram: {
                Slot& s = e.slots[item.slot];
                if (!s.used || s.closing || !s.connected || s.orphaned) continue;
                if (!item.reliable) {
                    if (item.data <= s.newest) continue;
                    s.newest = item.data;
                }
                e.received += uint32_t(item.bytes.size()) + headerBytes;
                event.kind = NetLinkEvent::received;
                event.reliable = item.reliable;
                event.bytes = std::move(item.bytes);
                return true;
            }
            case ItemKind::farewell: {
                // The other end disconnected: it hears back once this end has.
                Slot& s = e.slots[item.slot];
                if (!s.used) continue;
                const bool wasClosing = s.closing;
                if (!wasClosing && s.otherSlot >= 0)
                    put({net.now + net.conditions.delayMillis, 0, s.otherEnd, 0, ItemKind::gone, s.otherSlot, 0, 0,
                         true, {}, 0});
                s = Slot{};
                event.kind = NetLinkEvent::disconnected;
                return true;
            }
            case ItemKind::gone: {
                Slot& s = e.slots[item.slot];
                if (!s.used) continue;
                // A connect's timeout is stale once it has been answered.
                if (item.fromEnd == -1 && s.connected) continue;
                s = Slot{};
                event.kind = NetLinkEvent::disconnected;
                return true;
            }
        }
    }
    return false;
}

void sendFrom(int end, int peer, const std::string& bytes, bool reliable) {
    End& e = net.ends[end];
    if (!e.open || peer < 0 || peer >= slotCount) return;
    Slot& s = e.slots[peer];
    if (!s.used || !s.connected || s.closing || bytes.size() > netMessageLimit) return;
    if (s.orphaned) return;
    e.sent += uint32_t(bytes.size()) + headerBytes;
    if (reliable) {
        sendReliable(end, peer, ItemKind::datagram, bytes);
        return;
    }
    const uint32_t sequence = ++s.sequence;
    const double at = arrival(false, 0);
    if (at >= 0) put({at, 0, s.otherEnd, 0, ItemKind::datagram, s.otherSlot, end, sequence, false, bytes, 0});
}

void disconnectAt(int end, int peer) {
    End& e = net.ends[end];
    if (!e.open || peer < 0 || peer >= slotCount) return;
    Slot& s = e.slots[peer];
    if (!s.used || s.closing) return;
    if (s.otherSlot < 0 || s.orphaned) {
        // Not answered yet: the try just ends.
        s.closing = true;
        put({net.now, 0, end, 0, ItemKind::gone, peer, 0, 0, true, {}, 0});
        return;
    }
    sendReliable(end, peer, ItemKind::farewell, {});
    s.closing = true;
}

NetLinkPeer peerOf(int end, int peer) {
    NetLinkPeer about{};
    const End& e = net.ends[end];
    if (!e.open || peer < 0 || peer >= slotCount || !e.slots[peer].used) return about;
    const End& other = net.ends[e.slots[peer].otherEnd];
    about.address = memoryEndAddress(e.slots[peer].otherEnd);
    about.port = other.port;
    about.roundTrip = 2 * net.conditions.delayMillis;
    about.deviation = net.conditions.jitterMillis;
    return about;
}

void closeAt(int end) {
    End& e = net.ends[end];
    for (int i = 0; i < slotCount; ++i)
        if (e.slots[i].used && !e.slots[i].closing && e.slots[i].otherSlot >= 0)
            sendReliable(end, i, ItemKind::farewell, {});
    e.open = false;
    e.listening = false;
    ++e.generation;
}

template <int E>
constexpr NetTransport endTransport() {
    return {
        .listen = [](uint16_t port, std::string& error) { return listenAt(E, port, error); },
        .connect = [](const std::string& host, uint16_t port, uint32_t data,
                      std::string& error) { return connectFrom(E, host, port, data, error); },
        .fd = [] { return -1; },
        .receive = [](NetLinkEvent& event) { return receiveAt(E, event); },
        .send = [](int peer, const std::string& bytes, bool reliable) { sendFrom(E, peer, bytes, reliable); },
        .flush = [] {},
        .disconnect = [](int peer) { disconnectAt(E, peer); },
        .peer = [](int peer) { return peerOf(E, peer); },
        .bytesSent = [] { return net.ends[E].sent; },
        .bytesReceived = [] { return net.ends[E].received; },
        .close = [] { closeAt(E); },
        .now = [] { return net.now; },
    };
}

template <size_t... E>
constexpr std::array<NetTransport, sizeof...(E)> allTransports(std::index_sequence<E...>) {
    return {endTransport<int(E)>()...};
}

const std::array<NetTransport, memoryEndCount> transports = allTransports(std::make_index_sequence<memoryEndCount>());

}  // namespace

void memoryNetReset(const MemoryLinkConditions& conditions) {
    net.conditions = conditions;
    net.now = 0;
    net.order = 0;
    net.random.seed(conditions.seed);
    net.inFlight.clear();
    net.timedOut = false;
    for (int& moved : net.moves) moved = 0;
    for (End& e : net.ends) e = End{false, false, 0, e.generation + 1, {}, 0, 0};
}

void memoryNetBreak(double from, double to) {
    net.conditions.breakFrom = from;
    net.conditions.breakTo = to;
    net.timedOut = false;
}

void memoryNetMoveEnd(int end) {
    ++net.moves[end];
    End& e = net.ends[end];
    for (int i = 0; i < slotCount; ++i) {
        Slot& s = e.slots[i];
        if (!s.used || s.closing) continue;
        if (s.otherSlot >= 0) net.ends[s.otherEnd].slots[s.otherSlot].orphaned = true;
        put({net.now, 0, end, 0, ItemKind::gone, i, 0, 0, true, {}, 0});
        s.closing = true;
    }
}

void memoryNetAdvance(double millis) {
    net.now += millis;
    // A break as long as the link's timeout ends every connection: each end hears of it.
    if (net.timedOut || !broken(net.now) || net.now - net.conditions.breakFrom < linkTimeoutMillis) return;
    net.timedOut = true;
    for (int end = 0; end < memoryEndCount; ++end)
        for (int i = 0; i < slotCount; ++i) {
            Slot& s = net.ends[end].slots[i];
            if (!s.used || s.closing || !s.connected) continue;
            put({net.now, 0, end, 0, ItemKind::gone, i, 0, 0, true, {}, 0});
            s.closing = true;
        }
}

double memoryNetNow() { return net.now; }

const NetTransport& memoryTransport(int end) { return transports[end]; }

std::string memoryEndAddress(int end) { return "10." + std::to_string(net.moves[end]) + ".0." + std::to_string(end + 1); }
