// Port mapping by UPnP IGD, over Debian's libminiupnpc. Its calls block
// (discovery waits for answers for a second or two, each request is an
// HTTP exchange), so they run on a thread of their own; the game's loop
// only reads the answer under a lock. The thread renews the lease at its
// half and deletes the mapping when called off.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "net/port_mapping_backend.h"

namespace {

// How long discovery waits for routers to answer.
constexpr int discoverWaitMs = 2000;
// UPnP's error for a router that only keeps mappings without a lease.
constexpr int onlyPermanentLeases = 725;

std::mutex lock;
std::condition_variable wake;
std::thread worker;
bool stopping = false;   // under lock
BackendAnswer shared;    // under lock

void publish(const BackendAnswer& answer) {
    std::lock_guard<std::mutex> guard(lock);
    if (!stopping) shared = answer;
}

void refuse(MappingRefusal why, const std::string& detail) {
    BackendAnswer answer;
    answer.status = BackendStatus::refused;
    answer.refusal = why;
    answer.detail = detail;
    publish(answer);
}

std::string codeText(const char* request, int code) {
    const char* name = strupnperror(code);
    return std::string(request) + ": " + (name ? name : "error") + " (" + std::to_string(code) + ")";
}

bool stopped() {
    std::lock_guard<std::mutex> guard(lock);
    return stopping;
}

// Waits until `until` or until called off; true when called off.
bool sleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> guard(lock);
    return wake.wait_until(guard, until, [] { return stopping; });
}

struct Gateway {
    UPNPUrls urls{};
    IGDdatas data{};
    char lanAddress[64] = {};
};

// Maps the port; 0 or the router's error code. Tries without a lease where only those are kept.
int addMapping(const Gateway& gateway, const std::string& port, uint32_t& lease) {
    int added = UPNP_AddPortMapping(gateway.urls.controlURL, gateway.data.first.servicetype, port.c_str(),
                                    port.c_str(), gateway.lanAddress, "Quirlzug 360", "UDP", nullptr,
                                    std::to_string(lease).c_str());
    if (added == onlyPermanentLeases && lease != 0) {
        lease = 0;
        added = UPNP_AddPortMapping(gateway.urls.controlURL, gateway.data.first.servicetype, port.c_str(),
                                    port.c_str(), gateway.lanAddress, "Quirlzug 360", "UDP", nullptr, "0");
    }
    return added;
}

void deleteMapping(const Gateway& gateway, const std::string& port) {
    UPNP_DeletePortMapping(gateway.urls.controlURL, gateway.data.first.servicetype, port.c_str(), "UDP", nullptr);
}

// Holds the mapping until called off, renewing it at each lease's half.
void hold(const Gateway& gateway, const std::string& port, uint32_t lease) {
    while (true) {
        const auto halfLease = std::chrono::seconds(lease == 0 ? 3600 : lease / 2 + 1);
        if (sleepUntil(std::chrono::steady_clock::now() + halfLease)) break;
        if (lease == 0) continue;  // a permanent mapping needs no renewal
        const int renewed = addMapping(gateway, port, lease);
        if (renewed != UPNPCOMMAND_SUCCESS) {
            refuse(MappingRefusal::lost, codeText("renewal", renewed));
            return;
        }
    }
    deleteMapping(gateway, port);
}

// Whether the discovery's multicast group can be reached at all. Without a
// route miniupnpc would report every failed send on standard error, which is
// the game's terminal.
bool multicastRoute() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &group.sin_addr);
    const bool routed = connect(fd, reinterpret_cast<const sockaddr*>(&group), sizeof group) == 0;
    close(fd);
    return routed;
}

void map(uint16_t localPort, uint32_t lease) {
    if (!multicastRoute()) {
        refuse(MappingRefusal::noRouter, "no route to the discovery's multicast group");
        return;
    }
    int error = 0;
    // Every kind of gateway asked at once, for one wait: upnpDiscover asks
    // them one after the other, a whole wait each (8 s where none answers).
    static const char* const gatewayTypes[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                               "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
                                               "urn:schemas-upnp-org:service:WANIPConnection:1",
                                               "urn:schemas-upnp-org:service:WANPPPConnection:1", nullptr};
    UPNPDev* devices =
        upnpDiscoverDevices(gatewayTypes, discoverWaitMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 1);
    if (stopped()) {
        freeUPNPDevlist(devices);
        return;
    }
    if (!devices) {
        refuse(error == UPNPDISCOVER_SUCCESS ? MappingRefusal::noRouter : MappingRefusal::failed,
               error == UPNPDISCOVER_SUCCESS ? "no gateway answered in " + std::to_string(discoverWaitMs / 1000) + " s"
                                             : "discovery failed (" + std::to_string(error) + ")");
        return;
    }
    Gateway gateway;
    const int found = UPNP_GetValidIGD(devices, &gateway.urls, &gateway.data, gateway.lanAddress,
                                       int(sizeof gateway.lanAddress));
    freeUPNPDevlist(devices);
    if (found != 1 && found != 2) {
        if (found != 0) FreeUPNPUrls(&gateway.urls);
        refuse(MappingRefusal::noRouter, "no internet gateway among the devices that answered");
        return;
    }
    const std::string port = std::to_string(localPort);
    char external[40] = {};
    const int asked = UPNP_GetExternalIPAddress(gateway.urls.controlURL, gateway.data.first.servicetype, external);
    in_addr address{};
    if (asked != UPNPCOMMAND_SUCCESS) {
        refuse(upnpRefusal(asked), codeText("GetExternalIPAddress", asked));
    } else if (inet_pton(AF_INET, external, &address) != 1 || !isPublicAddress(ntohl(address.s_addr))) {
        refuse(MappingRefusal::carrierNat, std::string("the router's address ") + external + " is not public");
    } else if (const int added = addMapping(gateway, port, lease); added != UPNPCOMMAND_SUCCESS) {
        refuse(upnpRefusal(added), codeText("AddPortMapping", added));
    } else {
        BackendAnswer answer;
        answer.status = BackendStatus::mapped;
        answer.publicAddress = ntohl(address.s_addr);
        answer.publicPort = localPort;
        answer.detail = "mapped " + std::string(external) + ":" + port +
                        (lease == 0 ? std::string(" without a lease") : " for " + std::to_string(lease) + " s");
        publish(answer);
        hold(gateway, port, lease);
    }
    FreeUPNPUrls(&gateway.urls);
}

void start(uint16_t localPort, uint32_t leaseSeconds, uint64_t) {
    if (worker.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = false;
        shared = BackendAnswer{};
        shared.status = BackendStatus::pending;
    }
    worker = std::thread(map, localPort, leaseSeconds);
}

BackendAnswer poll(uint64_t) {
    std::lock_guard<std::mutex> guard(lock);
    return shared;
}

void cancel() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        shared = BackendAnswer{};
    }
    wake.notify_all();
}

void remove() {
    cancel();
    if (worker.joinable()) worker.join();
}

}  // namespace

MappingRefusal upnpRefusal(int code) {
    switch (code) {
    case 501: return MappingRefusal::carrierNat;  // Action Failed: the router cannot forward (behind another NAT)
    case 606:                                     // Action not authorized
    case 718:                                     // ConflictInMappingEntry
    case 724:                                     // SamePortValuesRequired
    case 726:                                     // RemoteHostOnlySupportsWildcard
    case 727:                                     // ExternalPortOnlySupportsWildcard
    case 728:                                     // NoPortMapsAvailable
    case 729: return MappingRefusal::denied;      // ConflictWithOtherMechanisms
    case UPNPCOMMAND_HTTP_ERROR:
    case UPNPCOMMAND_INVALID_RESPONSE: return MappingRefusal::noRouter;
    default: break;
    }
    return code > 0 ? MappingRefusal::denied : MappingRefusal::failed;
}

const MappingBackend upnpBackend = {MappingProtocol::upnp, start, poll, cancel, remove};
