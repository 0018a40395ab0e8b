// The two sides of the local network's discovery, for its tests.
//
//   quirlzug-lan-probe answer NAME GAME_PORT [DISCOVERY_PORT]
//       a host's responder: prints "answering", then answers queries until
//       killed (60 s at most)
//   quirlzug-lan-probe find [DISCOVERY_PORT [WAIT_MS]]
//       a guest's search (WAIT_MS long, lanSearchMs unless told): prints one line per host found
//       ("host NAME ADDRESS:PORT protocol P"), then "found N in M ms"
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/lan_discovery.h"
#include "net/port_mapping.h"

namespace {

using Clock = std::chrono::steady_clock;

uint16_t portArgument(int argc, char** argv, int at) {
    return argc > at ? uint16_t(std::atoi(argv[at])) : lanDiscoveryPort;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "answer") == 0) {
        if (!openLanResponder(argv[2], uint16_t(std::atoi(argv[3])), 1, portArgument(argc, argv, 4))) {
            std::perror("lan probe: responder");
            return 1;
        }
        std::printf("answering\n");
        std::fflush(stdout);
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < until) {
            pollfd descriptor{lanResponderDescriptor(), POLLIN, 0};
            if (poll(&descriptor, 1, 100) > 0) answerLanQueries();
        }
        closeLanResponder();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "find") == 0) {
        const auto started = Clock::now();
        const int wait = argc > 3 ? std::atoi(argv[3]) : lanSearchMs;
        const std::vector<LanHost> hosts = findLanHosts(portArgument(argc, argv, 2), wait);
        const long took = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
        for (const LanHost& host : hosts)
            std::printf("host %s %s:%u protocol %u\n", host.name.c_str(), ipv4Text(host.address).c_str(),
                        unsigned(host.port), unsigned(host.protocol));
        std::printf("found %zu in %ld ms\n", hosts.size(), took);
        return 0;
    }
    std::fprintf(stderr, "usage: quirlzug-lan-probe answer NAME GAME_PORT [DISCOVERY_PORT] | find [DISCOVERY_PORT [WAIT_MS]]\n");
    return 2;
}
