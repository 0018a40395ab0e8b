// The host's reach: the local network's responder opened while no guest is
// joined, the router's port mapping asked for, polled and removed, and the
// menu's words for both.
#include "game/host_reach.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "net/lan_discovery.h"
#include "net/net_messages.h"
#include "net/port_mapping.h"
#include "platform/texts.h"

namespace {

struct HostReach {
    bool hosting = false;       // startHostReach ran and endHostReach not yet
    uint16_t port = 0;          // the game's port
    bool askedRouter = false;   // a mapping was asked for
    bool lanOpen = false;       // the responder answers
    bool lanFailed = false;     // it could not be opened (the port taken)
    PortMapping mapping{};      // where the mapping stands
    std::string checkedGuest;   // the guest address last judged, and how
    bool checkedThroughRouter = false;
};

HostReach reach{};

std::string machineName() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "quirlzug";
    return name;
}

// A mapping's public address and port, "a.b.c.d:port".
std::string publicText(const PortMapping& m) {
    std::string text = ipv4Text(m.publicAddress);
    text += ':';
    text += std::to_string(m.publicPort);
    return text;
}

bool openResponder() {
    reach.lanOpen = openLanResponder(machineName(), reach.port, netProtocolVersion);
    reach.lanFailed = !reach.lanOpen;
    return reach.lanOpen;
}

// Whether `address` (host byte order) lies on one of this machine's networks.
bool onOwnNetwork(uint32_t address) {
    bool found = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (const ifaddrs* a = list; a != nullptr && !found; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_netmask == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        if ((a->ifa_flags & IFF_UP) == 0) continue;
        sockaddr_in own{}, mask{};
        std::memcpy(&own, a->ifa_addr, sizeof own);
        std::memcpy(&mask, a->ifa_netmask, sizeof mask);
        const uint32_t m = ntohl(mask.sin_addr.s_addr);
        found = ((ntohl(own.sin_addr.s_addr) ^ address) & m) == 0;
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

std::string hostRouterText(const PortMapping& m) {
    switch (m.state) {
        case MappingState::off: return "";
        case MappingState::pending: return screenText("Frage den Router nach einer Portweiterleitung ...");
        case MappingState::mapped:
            return filled(screenText("Router leitet weiter (%s): %s für Freunde von außen").c_str(),
                          {portMappingProtocolName(m.protocol), publicText(m)});
        case MappingState::refused: break;
    }
    const char* why = nullptr;
    switch (m.refusal) {
        case MappingRefusal::carrierNat: why = textId("Router hinter Carrier-NAT"); break;
        case MappingRefusal::denied: why = textId("Router verweigert die Portweiterleitung"); break;
        case MappingRefusal::lost: why = textId("Portweiterleitung am Router verloren"); break;
        case MappingRefusal::failed: why = textId("Router nicht zu fragen (kein Netz?)"); break;
        case MappingRefusal::noRouter:
        case MappingRefusal::none: why = textId("Kein Router antwortet (NAT-PMP, UPnP)"); break;
    }
    return screenText(why) + screenText("; von außen hilft die Lobby (--lobby)");
}

void startHostReach(uint16_t port, bool askRouter) {
    reach = HostReach{};
    reach.hosting = true;
    reach.port = port;
    openResponder();
    reach.askedRouter = askRouter;
    if (askRouter) {
        // For the end-to-end tests alone, never for play: a short lease
        // (QUIRLZUG_TEST_MAPPING_LEASE seconds), so that a test sees it renewed.
        uint32_t lease = portMappingLease;
        if (const char* test = std::getenv("QUIRLZUG_TEST_MAPPING_LEASE"); test != nullptr && test[0] != '\0')
            lease = uint32_t(std::clamp(std::atol(test), 2L, long(portMappingLease)));
        startPortMapping(port, lease);
        reach.mapping = pollPortMapping();
    }
}

void serveHostReach(bool guestJoined) {
    if (!reach.hosting) return;
    // Found only while the host waits for a guest.
    if (guestJoined && reach.lanOpen) {
        closeLanResponder();
        reach.lanOpen = false;
    } else if (!guestJoined && !reach.lanOpen && !reach.lanFailed) {
        openResponder();
    }
    if (reach.lanOpen) answerLanQueries();
    if (reach.askedRouter) reach.mapping = pollPortMapping();
}

int hostReachFd() { return reach.hosting && reach.lanOpen ? lanResponderDescriptor() : -1; }

std::string hostPublicAddress() {
    if (!reach.hosting || reach.mapping.state != MappingState::mapped) return "";
    return publicText(reach.mapping);
}

std::string hostReachNote() {
    if (!reach.hosting) return "";
    std::string note = reach.lanOpen ? screenText("Im lokalen Netz zu finden (--join ohne Adresse)") : "";
    const std::string router = reach.askedRouter ? hostRouterText(reach.mapping) : "";
    if (!note.empty() && !router.empty()) note += '\n';
    return note + router;
}

bool cameThroughRouter(const std::string& address) {
    if (!reach.hosting || reach.mapping.state != MappingState::mapped) return false;
    if (address != reach.checkedGuest) {
        reach.checkedGuest = address;
        in_addr a{};
        reach.checkedThroughRouter = inet_pton(AF_INET, address.c_str(), &a) == 1 &&
                                     !onOwnNetwork(ntohl(a.s_addr)) && (ntohl(a.s_addr) >> 24) != 127;
    }
    return reach.checkedThroughRouter;
}

void endHostReach() {
    if (!reach.hosting) return;
    reach.hosting = false;
    closeLanResponder();
    reach.lanOpen = false;
    if (reach.askedRouter) removePortMapping();
}
