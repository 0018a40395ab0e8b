// ENet's socket shared with the lobby: the intercept hook, the sends.
#include "net/lobby_path.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <deque>

#include "net/enet_transport.h"
#include "net/own_address.h"

namespace {

constexpr size_t takenLimit = 64;  // datagrams kept for the game at most (more are a flood: dropped)

struct Taken {
    LobbyEndpoint from;
    std::string bytes;
};
// Filled by intercept() while ENet is serviced, emptied oldest first by lobbyPathTake().
std::deque<Taken> taken;

// ENet keeps the host in network byte order but the port in host order, so only the host is
// converted.
LobbyEndpoint endpointOf(const ENetAddress& a) { return {ntohl(a.host), a.port}; }

// ENet calls this for each datagram before reading it as its own: 0 lets it go on, 1 means it is
// used up. The bytes are copied because ENet reuses its receive buffer. A lobby datagram dropped
// at the limit still returns 1.
int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*) {
    const std::string_view bytes(reinterpret_cast<const char*>(host->receivedData), host->receivedDataLength);
    if (!isLobbyDatagram(bytes)) return 0;
    if (taken.size() < takenLimit) taken.push_back({endpointOf(host->receivedAddress), std::string(bytes)});
    return 1;
}

}  // namespace

// The hook belongs to one ENet host, so a newly made host needs attaching again.
void lobbyPathAttach() {
    if (ENetHost* host = netLinkEnetHost()) host->intercept = intercept;
}

bool lobbyPathTake(LobbyEndpoint& from, std::string& bytes) {
    if (taken.empty()) return false;
    from = taken.front().from;
    bytes = std::move(taken.front().bytes);
    taken.pop_front();
    return true;
}

// Sent straight on the socket, past ENet's peers and queues, so it leaves from the port the game
// uses.
void lobbyPathSend(const std::vector<LobbyDatagram>& out) {
    ENetHost* host = netLinkEnetHost();
    if (host == nullptr) return;
    for (const LobbyDatagram& d : out) {
        ENetAddress to{};
        to.host = htonl(d.to.address);
        to.port = d.to.port;
        ENetBuffer buffer{const_cast<char*>(d.bytes.data()), d.bytes.size()};
        enet_socket_send(host->socket, &to, &buffer, 1);
    }
}

// Servicing is what runs intercept(). The events themselves are discarded, and a received packet
// is the caller's to free.
void lobbyPathPump() {
    ENetHost* host = netLinkEnetHost();
    ENetEvent e{};
    while (host != nullptr && enet_host_service(host, &e, 0) > 0)
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
}

uint16_t lobbyPathLocalPort() {
    ENetHost* host = netLinkEnetHost();
    ENetAddress a{};
    if (host == nullptr || enet_socket_get_address(host->socket, &a) != 0) return 0;
    return a.port;
}

bool lobbyPathResolve(const std::string& where, LobbyEndpoint& endpoint, std::string& error) {
    std::string name = where;
    uint16_t port = lobbyDefaultPort;
    if (const size_t colon = name.rfind(':'); colon != std::string::npos) {
        const std::string digits = name.substr(colon + 1);
        unsigned long value = 0;
        // At most five digits, so stoul cannot overflow; 99999 still fails the range check below.
        const bool number = !digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos;
        if (number) value = std::stoul(digits);
        if (!number || value == 0 || value > 65534) {
            error = digits;
            return false;
        }
        port = uint16_t(value);
        name.resize(colon);
    }
    ENetAddress a{};
    // On failure `error` holds the part at fault: the name here, the port's text above.
    if (name.empty() || enet_address_set_host(&a, name.c_str()) != 0) {
        error = name;
        return false;
    }
    endpoint = {ntohl(a.host), port};
    return true;
}

std::string lobbyPathAddressText(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::vector<uint32_t> lobbyPathOwnAddresses() {
    std::vector<uint32_t> all;
    for (const std::string& text : netOwnAddresses()) {
        in_addr a{};
        // Texts that do not parse as IPv4 are left out.
        if (inet_pton(AF_INET, text.c_str(), &a) == 1) all.push_back(ntohl(a.s_addr));
    }
    return all;
}
