// Drives the port mapping as the game's host would, for the port mapping
// tests: listens on the UDP port PORT, asks the router to map it, polls
// until it is mapped or refused (10 s at most) and prints one line:
//   mapped PROTOCOL ADDRESS:PORT in N ms
//   refused REASON in N ms (DETAIL)
// When mapped, it goes on polling (renewing) until the file GO exists
// (20 s at most), printing "heard from ADDRESS" for each datagram that
// reaches its port, then prints "still mapped" or "lost: REASON", removes the
// mapping and prints "removed in N ms".
//
//   quirlzug-map-probe PORT LEASE GO
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/port_mapping.h"

namespace {

using Clock = std::chrono::steady_clock;

long millisSince(Clock::time_point start) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void nap() {
    poll(nullptr, 0, 5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: quirlzug-map-probe PORT LEASE GO\n");
        return 2;
    }
    const uint16_t port = uint16_t(std::atoi(argv[1]));
    const uint32_t lease = uint32_t(std::atol(argv[2]));
    const std::string go = argv[3];
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        std::perror("map probe: bind");
        return 1;
    }
    const auto started = Clock::now();
    startPortMapping(port, lease);
    PortMapping mapping = pollPortMapping();
    while (mapping.state == MappingState::pending && millisSince(started) < 10000) {
        nap();
        mapping = pollPortMapping();
    }
    const long took = millisSince(started);
    if (mapping.state == MappingState::mapped) {
        std::printf("mapped %s %s:%u in %ld ms\n", portMappingProtocolName(mapping.protocol),
                    ipv4Text(mapping.publicAddress).c_str(), unsigned(mapping.publicPort), took);
    } else {
        std::printf("refused %s in %ld ms (%s)\n", portMappingRefusalName(mapping.refusal), took, mapping.detail.c_str());
    }
    std::fflush(stdout);
    if (mapping.state == MappingState::mapped) {
        const auto holding = Clock::now();
        while (access(go.c_str(), F_OK) != 0 && millisSince(holding) < 20000) {
            pollfd listening{fd, POLLIN, 0};
            if (poll(&listening, 1, 5) > 0) {
                char datagram[512];
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                if (recvfrom(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from), &fromSize) >= 0) {
                    std::printf("heard from %s\n", ipv4Text(ntohl(from.sin_addr.s_addr)).c_str());
                    std::fflush(stdout);
                }
            }
            mapping = pollPortMapping();
            if (mapping.state != MappingState::mapped) break;
        }
        if (mapping.state == MappingState::mapped)
            std::printf("still mapped\n");
        else
            std::printf("lost: %s (%s)\n", portMappingRefusalName(mapping.refusal), mapping.detail.c_str());
        std::fflush(stdout);
    }
    const auto removing = Clock::now();
    removePortMapping();
    std::printf("removed in %ld ms\n", millisSince(removing));
    close(fd);
    return 0;
}
