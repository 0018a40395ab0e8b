// A stranger and a pair of friends at a real quirlzug-lobby on loopback, for
// the lobby's end-to-end test and its relay benchmark.
//
//   quirlzug-lobby-client talk PORT
//       as hosts, guests and strangers would: probes on both ports, a code
//       registered and joined (punched, and relayed for a guest that looks
//       symmetric), relayed datagrams both ways and none from a stranger,
//       garbage, an oversized datagram, a wrong code and another version;
//       prints a line per step ("ok ..." or "FAIL ...")
//   quirlzug-lobby-client load PORT MATCHES SECONDS [LOBBY-PID]
//       MATCHES relayed matches, each side sending 64 datagrams of 60 bytes a
//       second for SECONDS; prints what was sent, received and lost, and
//       with the lobby's process id the processor time it took meanwhile
//   quirlzug-lobby-client meet LOBBY-ADDRESS PORT host
//   quirlzug-lobby-client meet LOBBY-ADDRESS PORT guest CODE
//       a player behind its router, as the game will be: probes, registers
//       (the host prints "code N") or joins, prints the way and the peer the
//       lobby gave, then goes that way: both punch at each other (the punch
//       message with the match's number) until each has the other's, or
//       both send through the relay until each has the other's datagram;
//       prints "met WAY" (status 0) or "FAIL ..." within 10 s
//   quirlzug-lobby-client rate PORT COUNT LOBBY-PID
//       COUNT hosts register (with a probe each), then COUNT guests join one
//       code each, 256 at a time; prints each phase's time, the lobby's
//       processor time and the rates
// Every wait is bounded; exit status 0 when every step went as it should.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lobby/invite_code.h"
#include "lobby/lobby_messages.h"

namespace {

uint16_t lobbyPort = 0;
int failures = 0;

uint64_t nowMillis() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok) ++failures;
}

struct Socket {
    int fd = -1;
    LobbyEndpoint local{};
};

// A socket on a loopback address of its own (127.A.B.C), any port.
Socket openSocket(uint32_t address) {
    Socket s;
    s.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    if (s.fd < 0 || bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("socket");
        std::exit(1);
    }
    socklen_t length = sizeof a;
    getsockname(s.fd, reinterpret_cast<sockaddr*>(&a), &length);
    s.local = LobbyEndpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
    return s;
}

void sendTo(const Socket& s, LobbyEndpoint to, const std::string& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.address);
    a.sin_port = htons(to.port);
    sendto(s.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

constexpr uint32_t loopback = 0x7f000001;
uint32_t lobbyAddress = loopback;
LobbyEndpoint mainPort() { return {lobbyAddress, lobbyPort}; }
LobbyEndpoint probePort() { return {lobbyAddress, uint16_t(lobbyPort + 1)}; }

// The next datagram within `millis`, or false; `from` is where it came from.
bool receive(const Socket& s, std::string& bytes, LobbyEndpoint& from, int millis) {
    pollfd p{s.fd, POLLIN, 0};
    if (poll(&p, 1, millis) <= 0) return false;
    char buffer[2048];
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const ssize_t got = recvfrom(s.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &length);
    if (got < 0) return false;
    bytes.assign(buffer, size_t(got));
    from = LobbyEndpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
    return true;
}

// The next lobby message of `type` within three seconds (others are skipped).
bool expect(const Socket& s, LobbyType type, LobbyMessage& m) {
    const uint64_t until = nowMillis() + 3000;
    std::string bytes, why;
    LobbyEndpoint from{};
    while (nowMillis() < until) {
        if (!receive(s, bytes, from, int(until - nowMillis()))) break;
        if (readLobbyMessage(bytes, m, why) == LobbyRead::ok && m.type == type) return true;
    }
    return false;
}

// Whether nothing at all comes within `millis`.
bool silent(const Socket& s, int millis) {
    std::string bytes;
    LobbyEndpoint from{};
    return !receive(s, bytes, from, millis);
}

// Probes the probe port from `s` and gives what it saw.
LobbyEndpoint probe(const Socket& s, uint64_t key) {
    sendTo(s, probePort(), encodeLobbyProbe({key}));
    LobbyMessage m{};
    return expect(s, LobbyType::probed, m) && m.probed.key == key ? m.probed.seen : LobbyEndpoint{};
}

bool registerHost(const Socket& host, uint64_t key, uint32_t& code) {
    sendTo(host, mainPort(), encodeLobbyRegister({key, probe(host, key), 0}));
    LobbyMessage m{};
    if (!expect(host, LobbyType::registered, m) || m.registered.hostKey != key) return false;
    code = m.registered.code;
    return true;
}

// ---- talk

void talk() {
    Socket host = openSocket(loopback), guest = openSocket(loopback), other = openSocket(loopback),
           stranger = openSocket(loopback);
    LobbyMessage m{};

    // Both ports answer a probe with the sender's endpoint, and say which port saw it.
    sendTo(host, mainPort(), encodeLobbyProbe({7}));
    const bool mainSeen = expect(host, LobbyType::probed, m) && m.probed.seen == host.local && m.probed.port == 0;
    sendTo(host, probePort(), encodeLobbyProbe({8}));
    check(mainSeen && expect(host, LobbyType::probed, m) && m.probed.seen == host.local && m.probed.port == 1,
          "both ports answer a probe with the endpoint it came from");

    uint32_t code = 0;
    const bool registered = registerHost(host, 11, code);
    check(registered, "a host registers and gets " + formatInviteCode(code));
    uint32_t typed = 0;
    check(parseInviteCode(formatInviteCode(code), typed) && typed == code, "the code reads back as typed");

    // A guest whose router keeps its port: both punch, each told the other's endpoint.
    sendTo(guest, mainPort(), encodeLobbyJoin({code, 21, probe(guest, 21), 0}));
    LobbyMessage toHost{};
    const bool guestTold = expect(guest, LobbyType::matched, m);
    const bool hostTold = expect(host, LobbyType::matched, toHost);
    check(guestTold && hostTold && m.matched.path == LobbyPath::punch && m.matched.peer == host.local &&
              toHost.matched.peer == guest.local && toHost.matched.role == LobbyRole::host &&
              m.matched.match == toHost.matched.match,
          "a guest that keeps its port is matched to punch, each side told the other's endpoint");

    // A guest whose probe came from elsewhere (a symmetric router) goes by the relay.
    Socket otherProbe = openSocket(loopback);
    sendTo(other, mainPort(), encodeLobbyJoin({code, 31, probe(otherProbe, 31), 0}));
    const bool relayGuest = expect(other, LobbyType::matched, m) && m.matched.path == LobbyPath::relay &&
                            m.matched.guestNat == LobbyNat::symmetric;
    const bool relayHost = expect(host, LobbyType::matched, toHost) && toHost.matched.path == LobbyPath::relay &&
                           toHost.matched.peer == other.local;
    check(relayGuest && relayHost, "a guest behind a symmetric router is matched to the relay");

    // The relay forwards both ways, unchanged, from the lobby's main port.
    std::string bytes;
    LobbyEndpoint from{};
    const std::string hello = "\x80\x01 an ENet datagram, more or less";
    sendTo(other, mainPort(), hello);
    const bool toHostRelayed = receive(host, bytes, from, 3000) && bytes == hello && from == mainPort();
    sendTo(host, mainPort(), "back");
    check(toHostRelayed && receive(other, bytes, from, 3000) && bytes == "back" && from == mainPort(),
          "the relay forwards each side's datagrams to the other, unchanged");

    // A stranger's datagrams go nowhere; nor do garbage and oversized ones.
    sendTo(stranger, mainPort(), "let me in");
    sendTo(stranger, mainPort(), std::string(4000, 'x'));
    sendTo(stranger, mainPort(), std::string("QZLB\x01\x00\x07garbage"));
    sendTo(stranger, probePort(), std::string("QZLB\x01\x00\x03") + std::string(23, '\0'));
    check(silent(host, 300) && silent(other, 1) && silent(stranger, 1),
          "a stranger's, garbage and oversized datagrams are forwarded to nobody and answered by nothing");

    // Refusals the game words.
    sendTo(stranger, mainPort(), encodeLobbyJoin({(code + 1) % inviteCodeCount, 41, {}, 0}));
    check(expect(stranger, LobbyType::error, m) && m.error.reason == LobbyRefusal::unknownCode,
          "a wrong code is refused as unknown");
    std::string future = encodeLobbyJoin({code, 42, {}, 0});
    future[4] = 9;
    sendTo(stranger, mainPort(), future);
    check(expect(stranger, LobbyType::error, m) && m.error.reason == LobbyRefusal::otherVersion &&
              m.error.detail == lobbyProtocolVersion,
          "a game of another protocol version is told the lobby's");

    // The host leaves: its code is gone, and a join says so.
    sendTo(host, mainPort(), encodeLobbyUnregister({code, 11}));
    sendTo(stranger, mainPort(), encodeLobbyJoin({code, 43, {}, 0}));
    check(expect(stranger, LobbyType::error, m) && m.error.reason == LobbyRefusal::hostLeft,
          "after the host has left, a join is told so");
    sendTo(other, mainPort(), "after the end");
    check(silent(host, 300), "the host's leaving ends its relay");
}

// The processor time a process has taken so far, in seconds (0 without a process).
double cpuSeconds(int pid) {
    if (pid <= 0) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char text[1024] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[got] = 0;
    const char* after = std::strrchr(text, ')');  // the name may hold spaces
    if (!after) return 0;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 to 13 skipped, then utime and stime.
    if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// ---- rate

int rate(int count, int pid) {
    constexpr int window = 256;
    std::vector<uint32_t> codes;
    double started = double(nowMillis()), cpu = cpuSeconds(pid);
    for (int first = 0; first < count; first += window) {
        std::vector<Socket> hosts;
        for (int n = first; n < std::min(count, first + window); ++n) {
            hosts.push_back(openSocket(0x7f030000u + uint32_t(n) + 1));
            sendTo(hosts.back(), probePort(), encodeLobbyProbe({uint64_t(n) + 1}));
        }
        for (size_t n = 0; n < hosts.size(); ++n) {
            LobbyMessage m{};
            const LobbyEndpoint seen = expect(hosts[n], LobbyType::probed, m) ? m.probed.seen : LobbyEndpoint{};
            sendTo(hosts[n], mainPort(), encodeLobbyRegister({uint64_t(first) + n + 1, seen, 0}));
        }
        for (Socket& h : hosts) {
            LobbyMessage m{};
            if (!expect(h, LobbyType::registered, m)) {
                std::printf("a registration went unanswered\n");
                return 1;
            }
            codes.push_back(m.registered.code);
            close(h.fd);
        }
    }
    double wall = (double(nowMillis()) - started) / 1000, lobbyCpu = cpuSeconds(pid) - cpu;
    std::printf("registered %d codes (a probe and a registration each) in %.2f s: %.0f a second; the lobby's processor "
                "%.2f s: %.0f a processor second\n",
                count, wall, count / wall, lobbyCpu, lobbyCpu > 0 ? count / lobbyCpu : 0.0);
    started = double(nowMillis());
    cpu = cpuSeconds(pid);
    for (int first = 0; first < count; first += window) {
        std::vector<Socket> guests;
        for (int n = first; n < std::min(count, first + window); ++n) {
            guests.push_back(openSocket(0x7f040000u + uint32_t(n) + 1));
            sendTo(guests.back(), mainPort(), encodeLobbyJoin({codes[size_t(n)], uint64_t(n) + 1, guests.back().local, 0}));
        }
        for (Socket& g : guests) {
            LobbyMessage m{};
            if (!expect(g, LobbyType::matched, m)) {
                std::printf("a join went unanswered\n");
                return 1;
            }
            close(g.fd);
        }
    }
    wall = (double(nowMillis()) - started) / 1000;
    lobbyCpu = cpuSeconds(pid) - cpu;
    std::printf("joined %d codes in %.2f s: %.0f a second; the lobby's processor %.2f s: %.0f a processor second\n",
                count, wall, count / wall, lobbyCpu, lobbyCpu > 0 ? count / lobbyCpu : 0.0);
    return 0;
}

// ---- meet

std::string shown(LobbyEndpoint e) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", e.address >> 24, (e.address >> 16) & 255, (e.address >> 8) & 255,
                  e.address & 255, e.port);
    return text;
}

int meet(bool host, uint32_t code) {
    Socket s = openSocket(0);
    uint64_t key = 0;
    kernelRandom(&key, sizeof key);  // a new one each run, as the game draws it
    LobbyMessage m{};
    if (host) {
        if (!registerHost(s, key, code)) return std::puts("FAIL no registration"), 1;
        std::printf("code %u\n", code);
        std::fflush(stdout);
    } else {
        sendTo(s, mainPort(), encodeLobbyJoin({code, key, probe(s, key), 0}));
    }
    // The host waits up to 10 s for its guest; the guest's answer comes at once.
    const uint64_t until = nowMillis() + 10000;
    while (!expect(s, LobbyType::matched, m))
        if (nowMillis() > until) return std::puts("FAIL no match"), 1;
    const LobbyMatched match = m.matched;
    const char* way = match.path == LobbyPath::punch ? "punch" : match.path == LobbyPath::relay ? "relay" : "direct";
    std::printf("way %s peer %s\n", way, shown(match.peer).c_str());
    std::fflush(stdout);
    if (match.path == LobbyPath::direct) return std::puts("FAIL a direct way without an open port"), 1;
    // Punch: every 25 ms at the peer; relay: every 25 ms to the lobby. Done
    // once the other side's datagram has come and ours has been answered
    // (the other side says it has ours), or after 5 s.
    const LobbyEndpoint to = match.path == LobbyPath::punch ? match.peer : mainPort();
    const LobbyRole other = host ? LobbyRole::guest : LobbyRole::host;
    const std::string hello = host ? "host hello" : "guest hello", heard = host ? "host heard" : "guest heard";
    bool got = false, answered = false;
    std::string bytes, why;
    LobbyEndpoint from{};
    const uint64_t stop = nowMillis() + 5000;
    while (nowMillis() < stop && !(got && answered)) {
        const std::string punch = encodeLobbyPunch({match.match, host ? LobbyRole::host : LobbyRole::guest});
        sendTo(s, to, match.path == LobbyPath::punch ? punch : (got ? heard : hello));
        if (match.path == LobbyPath::punch && got) sendTo(s, to, heard);
        const uint64_t next = nowMillis() + 25;
        while (nowMillis() < next && receive(s, bytes, from, int(next - nowMillis()))) {
            LobbyMessage p{};
            if (match.path == LobbyPath::punch) {
                if (readLobbyMessage(bytes, p, why) == LobbyRead::ok && p.type == LobbyType::punch &&
                    p.punch.match == match.match && p.punch.from == other)
                    got = true;
                if (bytes == (host ? "guest heard" : "host heard")) answered = true;
            } else if (from == mainPort()) {
                if (bytes == (host ? "guest hello" : "host hello")) got = true;
                if (bytes == (host ? "guest heard" : "host heard")) got = answered = true;
            }
        }
    }
    // A few more so that the other side hears that we heard it.
    for (int n = 0; n < 8 && got; ++n) {
        sendTo(s, to, heard);
        usleep(25000);
    }
    if (!(got && answered)) return std::printf("FAIL the %s way: heard the other %s, was heard %s\n", way, got ? "yes" : "no", answered ? "yes" : "no"), 1;
    std::printf("met %s\n", way);
    return 0;
}

// ---- load

int load(int matches, int seconds, int pid) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    struct Side {
        Socket s;
        uint64_t sent = 0, received = 0;
    };
    std::vector<Side> sides;
    sides.reserve(size_t(matches) * 2);
    // Each side on a loopback address of its own, as players are.
    for (int i = 0; i < matches; ++i) {
        Side h, g;
        h.s = openSocket(0x7f010000u + uint32_t(i) + 1);
        g.s = openSocket(0x7f020000u + uint32_t(i) + 1);
        uint32_t code = 0;
        LobbyMessage m{};
        if (!registerHost(h.s, uint64_t(i) + 1, code)) {
            std::printf("match %d: no registration\n", i);
            return 1;
        }
        sendTo(g.s, mainPort(), encodeLobbyJoin({code, uint64_t(i) + 1, {}, lobbyJoinRelay}));
        if (!expect(g.s, LobbyType::matched, m) || m.matched.path != LobbyPath::relay || !expect(h.s, LobbyType::matched, m)) {
            std::printf("match %d: not relayed\n", i);
            return 1;
        }
        sides.push_back(h);
        sides.push_back(g);
    }
    const std::string datagram(60, 'r');
    std::vector<pollfd> polls(sides.size());
    for (size_t n = 0; n < sides.size(); ++n) polls[n] = pollfd{sides[n].s.fd, POLLIN, 0};
    // 64 datagrams a second from each side, the sides spread over each 1/64 s
    // as players' clocks are; then a second more to take in what is on its way.
    constexpr uint64_t period = 15625;  // microseconds
    auto micros = [] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return uint64_t(t.tv_sec) * 1000000 + uint64_t(t.tv_nsec) / 1000;
    };
    const uint64_t start = micros(), stop = start + uint64_t(seconds) * 1000000;
    std::vector<uint64_t> due(sides.size());
    for (size_t n = 0; n < sides.size(); ++n) due[n] = start + n * period / sides.size();
    const double cpuAtStart = cpuSeconds(pid);
    double cpuAtStop = -1;
    char buffer[2048];
    for (uint64_t now = micros(); now < stop + 1000000; now = micros()) {
        if (now >= stop && cpuAtStop < 0) cpuAtStop = cpuSeconds(pid);
        for (size_t n = 0; n < sides.size() && now < stop; ++n) {
            if (due[n] > now) continue;
            sendTo(sides[n].s, mainPort(), datagram);
            ++sides[n].sent;
            due[n] += period;
        }
        if (poll(polls.data(), polls.size(), 1) <= 0) continue;
        for (size_t n = 0; n < sides.size(); ++n) {
            if (!(polls[n].revents & POLLIN)) continue;
            while (recv(sides[n].s.fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++sides[n].received;
        }
    }
    if (cpuAtStop < 0) cpuAtStop = cpuSeconds(pid);
    uint64_t sent = 0, received = 0;
    for (const Side& side : sides) {
        sent += side.sent;
        received += side.received;
    }
    // The matches' worth of traffic actually sent (a slow client sends less than it should).
    const double core = (cpuAtStop - cpuAtStart) / seconds, carried = double(sent) / seconds / 128;
    std::printf("matches %d seconds %d sent %llu received %llu lost %.3f%%: %.0f matches' worth of traffic on %.3f of "
                "the lobby's core, %.0f matches per core\n",
                matches, seconds, (unsigned long long)sent, (unsigned long long)received,
                sent ? 100.0 * double(sent - std::min(sent, received)) / double(sent) : 0.0, carried, core,
                core > 0 ? carried / core : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "talk") == 0) {
        lobbyPort = uint16_t(std::atoi(argv[2]));
        talk();
        return failures == 0 ? 0 : 1;
    }
    if (argc >= 5 && std::strcmp(argv[1], "load") == 0) {
        lobbyPort = uint16_t(std::atoi(argv[2]));
        return load(std::atoi(argv[3]), std::atoi(argv[4]), argc >= 6 ? std::atoi(argv[5]) : 0);
    }
    if (argc >= 5 && std::strcmp(argv[1], "meet") == 0) {
        in_addr a{};
        if (inet_pton(AF_INET, argv[2], &a) != 1) return 2;
        lobbyAddress = ntohl(a.s_addr);
        lobbyPort = uint16_t(std::atoi(argv[3]));
        const bool host = std::strcmp(argv[4], "host") == 0;
        if (!host && argc < 6) return 2;
        return meet(host, host ? 0 : uint32_t(std::strtoul(argv[5], nullptr, 10)));
    }
    if (argc >= 5 && std::strcmp(argv[1], "rate") == 0) {
        lobbyPort = uint16_t(std::atoi(argv[2]));
        return rate(std::atoi(argv[3]), std::atoi(argv[4]));
    }
    std::fprintf(stderr, "usage: quirlzug-lobby-client talk PORT | load PORT MATCHES SECONDS [LOBBY-PID] | rate PORT COUNT LOBBY-PID | meet LOBBY-ADDRESS PORT host|guest [CODE]\n");
    return 2;
}
