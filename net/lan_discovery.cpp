// The local network's discovery: its datagrams, the guest's search and the
// host's responder, on plain UDP sockets of their own (not the game's).
// Numbers are little-endian. Query: magic, version, kind 1, nonce (4), zero
// padding to lanQuerySize. Answer: magic, version, kind 2, nonce (4), host
// id (4), game port (2), protocol (2), name length (1), name.
#include "net/lan_discovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr uint8_t kindQuery = 1;
constexpr uint8_t kindAnswer = 2;
// 4 + 1 + 1 + 4 bytes: the version sits at offset 4, the kind at 5 and the nonce at 6 to 9.
// header() writes this layout and readHeader() reads it by fixed offsets, so both change together
// with this number.
constexpr size_t headerSize = 10;  // magic, version, kind, nonce
// Datagrams a responder takes in one call, and a guest in one search.
constexpr int queriesPerCall = 16;
// Counts datagrams of any kind, also those thrown away, so a flood ends the search early instead
// of keeping it busy.
constexpr int answersPerSearch = 64;
// When the guest sends its query again, against a lost one.
constexpr int resendAfterMs = 150;

// -1 means closed. `announced` is filled only after a successful bind, and is what every answer is
// built from while the responder is open.
int responder = -1;
LanHost announced;

// Low byte first whatever the machine's own order: 47358 (0xB8FE) goes out as FE, then B8.
void put16(std::string& bytes, uint16_t v) {
    bytes += char(v & 255u);
    bytes += char(v >> 8);
}
void put32(std::string& bytes, uint32_t v) {
    put16(bytes, uint16_t(v & 0xffffu));
    put16(bytes, uint16_t(v >> 16));
}
// Each byte passes through uint8_t because a plain char may be signed: 0xFE would widen to -2 and
// overwrite the high byte. Nothing checks the range here; callers check the size first.
uint16_t get16(std::string_view bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}
uint32_t get32(std::string_view bytes, size_t at) {
    return uint32_t(get16(bytes, at)) | uint32_t(get16(bytes, at + 2)) << 16;
}

std::string header(uint8_t kind, uint32_t nonce) {
    std::string bytes(lanDiscoveryMagic, sizeof lanDiscoveryMagic);
    bytes += char(lanDiscoveryVersion);
    bytes += char(kind);
    put32(bytes, nonce);
    return bytes;
}

// The size check comes first, since every read after it lies within the first ten bytes. `nonce`
// is written only when the header fits.
bool readHeader(std::string_view bytes, uint8_t kind, uint32_t& nonce) {
    if (bytes.size() < headerSize || bytes.size() > lanQuerySize) return false;
    if (std::memcmp(bytes.data(), lanDiscoveryMagic, sizeof lanDiscoveryMagic) != 0) return false;
    if (uint8_t(bytes[4]) != lanDiscoveryVersion || uint8_t(bytes[5]) != kind) return false;
    nonce = get32(bytes, 6);
    return true;
}

bool nameByteAllowed(uint8_t c) {
    return c >= 0x20 && c != 0x7f;
}

// GRND_NONBLOCK makes the call fail rather than wait while the kernel's random pool is not ready;
// the low 32 bits of the steady clock then stand in.
uint32_t randomNumber() {
    uint32_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != ssize_t(sizeof value))
        value = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return value;
}

// Non-blocking, because answerLanQueries() reads until recvfrom fails: on a blocking socket it
// would hang once the queue is empty.
int udpSocket() {
    return socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Takes both values in host byte order and does the only conversion to network order, so callers
// must not convert beforehand.
sockaddr_in ipv4(uint32_t address, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    return to;
}

// The broadcast address of every network this machine is on (each once);
// the limited broadcast when there is none.
std::vector<uint32_t> broadcastAddresses() {
    std::vector<uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i && addresses.size() < 32; i = i->ifa_next) {
            // An interface without an address has a null ifa_addr, so the pointer is tested before
            // the family is read.
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_netmask) continue;
            if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || (i->ifa_flags & IFF_LOOPBACK)) continue;
            // From the address and its mask: a link set up without "brd" has none of its own.
            sockaddr_in address, mask;
            std::memcpy(&address, i->ifa_addr, sizeof address);
            std::memcpy(&mask, i->ifa_netmask, sizeof mask);
            const uint32_t netmask = ntohl(mask.sin_addr.s_addr);
            if (netmask >= 0xfffffffeu) continue;  // a point-to-point link
            // Sets all host bits: with the mask 0xffffff00 the inverse is 0xff, so the last byte
            // becomes 255. Two interfaces on one network give the same result and are listed once.
            const uint32_t broadcast = ntohl(address.sin_addr.s_addr) | ~netmask;
            if (std::find(addresses.begin(), addresses.end(), broadcast) == addresses.end())
                addresses.push_back(broadcast);
        }
        freeifaddrs(list);
    }
    // Also reached when getifaddrs fails, so the caller has at least one target.
    if (addresses.empty()) addresses.push_back(INADDR_BROADCAST);
    return addresses;
}

}  // namespace

std::string writeLanQuery(uint32_t nonce) {
    std::string bytes = header(kindQuery, nonce);
    bytes.resize(lanQuerySize, '\0');
    return bytes;
}

// The size must match exactly and all 54 padding bytes must be zero. `nonce` may already be
// overwritten when the padding makes this return false.
bool readLanQuery(std::string_view bytes, uint32_t& nonce) {
    if (bytes.size() != lanQuerySize || !readHeader(bytes, kindQuery, nonce)) return false;
    for (size_t i = headerSize; i < bytes.size(); ++i)
        if (bytes[i] != '\0') return false;
    return true;
}

// Bytes the reader would reject become '?', so a name with control characters still arrives. The
// longest answer is 19 + 32 = 51 bytes, below the query's 64.
std::string writeLanAnswer(uint32_t nonce, const LanHost& host) {
    std::string bytes = header(kindAnswer, nonce);
    put32(bytes, host.hostId);
    put16(bytes, host.port);
    put16(bytes, host.protocol);
    std::string name;
    for (const char c : host.name) {
        if (name.size() == lanNameLimit) break;
        name += nameByteAllowed(uint8_t(c)) ? c : '?';
    }
    bytes += char(name.size());
    bytes += name;
    return bytes;
}

bool readLanAnswer(std::string_view bytes, uint32_t nonce, LanHost& host) {
    uint32_t answered = 0;
    // 10 + 4 + 2 + 2 + 1 = 19, with the name's length in byte 18. A four-letter name must make
    // exactly 23 bytes; a shorter or longer datagram is refused.
    constexpr size_t fixed = headerSize + 4 + 2 + 2 + 1;
    if (!readHeader(bytes, kindAnswer, answered) || answered != nonce || bytes.size() < fixed) return false;
    const size_t length = uint8_t(bytes[fixed - 1]);
    if (length > lanNameLimit || bytes.size() != fixed + length) return false;
    for (size_t i = fixed; i < bytes.size(); ++i)
        if (!nameByteAllowed(uint8_t(bytes[i]))) return false;
    const uint16_t port = get16(bytes, headerSize + 4);
    if (port == 0) return false;
    // Reached only when every check has passed, so a refused answer leaves the caller's `host` as
    // it was.
    host = LanHost{};
    host.hostId = get32(bytes, headerSize);
    host.port = port;
    host.protocol = get16(bytes, headerSize + 6);
    host.name.assign(bytes.substr(fixed));
    return true;
}

// The first answer of an id wins. This also drops the second answer a host gives when the query is
// sent again.
void addLanHost(std::vector<LanHost>& hosts, const LanHost& host) {
    if (hosts.size() >= lanHostsLimit) return;
    for (const LanHost& known : hosts)
        if (known.hostId == host.hostId) return;
    hosts.push_back(host);
}

std::vector<LanHost> findLanHosts(uint16_t discoveryPort, int waitMs) {
    std::vector<LanHost> hosts;
    const int fd = udpSocket();
    if (fd < 0) return hosts;
    const int on = 1;
    // Without this option the system refuses to send to a broadcast address.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const uint32_t nonce = randomNumber();
    const std::string query = writeLanQuery(nonce);
    const std::vector<uint32_t> targets = broadcastAddresses();
    // Both sendings carry the same nonce, so an answer to either one counts. A failed send is
    // passed over, and the other networks still get the query.
    auto sendQuery = [&] {
        for (const uint32_t target : targets) {
            const sockaddr_in to = ipv4(target, discoveryPort);
            sendto(fd, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
    };
    using clock = std::chrono::steady_clock;
    const auto started = clock::now();
    const auto until = started + std::chrono::milliseconds(waitMs);
    bool resent = false;
    sendQuery();
    int datagrams = 0;
    while (datagrams < answersPerSearch) {
        const auto now = clock::now();
        if (now >= until) break;
        if (!resent && now >= started + std::chrono::milliseconds(resendAfterMs)) {
            sendQuery();
            resent = true;
        }
        const auto next = resent ? until : std::min(until, started + std::chrono::milliseconds(resendAfterMs));
        // The cast rounds down, so one is added: with 0.4 ms left poll would otherwise get 0 and
        // the loop would spin until the time is up.
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
        pollfd descriptor{fd, POLLIN, 0};
        if (poll(&descriptor, 1, left) <= 0) continue;
        // One byte more than the longest datagram: an oversized one arrives as 65 bytes and fails
        // the size check, instead of being cut to a valid-looking 64.
        char buffer[lanQuerySize + 1];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        ++datagrams;
        if (got < 0) continue;
        LanHost host;
        // A responder answers from the socket bound to the discovery port, so an answer from
        // another port is not one of its own.
        if (fromSize != sizeof from || from.sin_family != AF_INET || ntohs(from.sin_port) != discoveryPort) continue;
        if (!readLanAnswer(std::string_view(buffer, size_t(got)), nonce, host)) continue;
        host.address = ntohl(from.sin_addr.s_addr);
        addLanHost(hosts, host);
    }
    close(fd);
    return hosts;
}

bool openLanResponder(const std::string& name, uint16_t gamePort, uint16_t protocol, uint16_t discoveryPort) {
    closeLanResponder();
    const int fd = udpSocket();
    if (fd < 0) return false;
    // Several hosts on one machine all hear a broadcast.
    const int on = 1;
    // Has to be set before bind, which is where the system checks whether the port may be shared.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in at = ipv4(INADDR_ANY, discoveryPort);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        close(fd);
        return false;
    }
    responder = fd;
    announced = LanHost{};
    announced.name = name;
    announced.port = gamePort;
    announced.protocol = protocol;
    // Drawn once per opening and sent on every link, which lets addLanHost() recognise one host
    // heard over two networks.
    announced.hostId = randomNumber();
    return true;
}

int lanResponderDescriptor() {
    return responder;
}

void answerLanQueries() {
    if (responder < 0) return;
    for (int i = 0; i < queriesPerCall; ++i) {
        char buffer[lanQuerySize + 1];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = recvfrom(responder, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        // Usually the queue is empty. Queries beyond the sixteenth stay in the socket and keep it
        // readable for the next call.
        if (got < 0) return;
        uint32_t nonce = 0;
        if (fromSize != sizeof from || from.sin_family != AF_INET || from.sin_port == 0) continue;
        if (!readLanQuery(std::string_view(buffer, size_t(got)), nonce)) continue;
        const std::string answer = writeLanAnswer(nonce, announced);
        sendto(responder, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
}

// Resetting to -1 makes a second call do nothing; otherwise it could close an unrelated file that
// had been given the same number.
void closeLanResponder() {
    if (responder >= 0) close(responder);
    responder = -1;
}
