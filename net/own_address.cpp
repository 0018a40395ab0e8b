// The machine's own addresses, from its interfaces.
#include "net/own_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

// Walks the list the system allocates and gathers the matching addresses as text, so duplicates
// are found by comparing strings.
std::vector<std::string> netOwnAddresses() {
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
            // An interface may have no address at all, so the null test must come before the
            // family is read.
            if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
            if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
            if (std::find(found.begin(), found.end(), text) == found.end()) found.emplace_back(text);
        }
        freeifaddrs(list);
    }
    // A failed getifaddrs lands here too, so the result is never empty.
    if (found.empty()) found.emplace_back("127.0.0.1");
    return found;
}
