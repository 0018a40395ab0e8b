// A tiny STUN server for the port mapping tests: a router's miniupnpd asks
// it for its public address and, with four binding requests asking for
// answers from another address and/or port, whether a NAT filters on the
// way. It listens on ADDRESS:PORT and answers each binding request with the
// request's source as MAPPED-ADDRESS, sent from the address and port the
// request's CHANGE-REQUEST asks for (ADDRESS or OTHER, PORT or PORT+1).
//
//   quirlzug-stun-responder ADDRESS OTHER PORT
//
// Runs until killed, or for 600 s at most.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int bound(in_addr address, uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr = address;
    at.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        std::perror("stun responder: bind");
        std::exit(1);
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    in_addr addresses[2]{};
    if (argc != 4 || inet_pton(AF_INET, argv[1], &addresses[0]) != 1 || inet_pton(AF_INET, argv[2], &addresses[1]) != 1) {
        std::fprintf(stderr, "usage: quirlzug-stun-responder ADDRESS OTHER PORT\n");
        return 2;
    }
    const uint16_t port = uint16_t(std::atoi(argv[3]));
    // sockets[changeIp][changePort]
    int sockets[2][2];
    for (int ip = 0; ip < 2; ++ip)
        for (int p = 0; p < 2; ++p) sockets[ip][p] = bound(addresses[ip], uint16_t(port + p));
    std::printf("listening\n");
    std::fflush(stdout);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (std::chrono::steady_clock::now() < until) {
        pollfd listening{sockets[0][0], POLLIN, 0};
        if (poll(&listening, 1, 500) <= 0) continue;
        unsigned char request[512];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = recvfrom(sockets[0][0], request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        // A binding request: type 0x0001, a length, the cookie, a 12-byte transaction id.
        if (got < 20 || request[0] != 0 || request[1] != 1) continue;
        bool changeIp = false, changePort = false;
        for (ssize_t at = 20; at + 8 <= got;) {
            const int type = request[at] << 8 | request[at + 1];
            const int length = request[at + 2] << 8 | request[at + 3];
            if (type == 3 && length == 4) {
                changeIp = request[at + 7] & 4;
                changePort = request[at + 7] & 2;
            }
            at += 4 + length;
        }
        unsigned char answer[32] = {0x01, 0x01, 0x00, 0x0c};
        for (int i = 4; i < 20; ++i) answer[i] = request[i];
        // MAPPED-ADDRESS: reserved, family IPv4, port, address.
        const unsigned char mapped[12] = {0x00, 0x01, 0x00, 0x08, 0x00, 0x01};
        for (int i = 0; i < 12; ++i) answer[20 + i] = mapped[i];
        const uint16_t sourcePort = ntohs(from.sin_port);
        const uint32_t sourceAddress = ntohl(from.sin_addr.s_addr);
        answer[26] = uint8_t(sourcePort >> 8);
        answer[27] = uint8_t(sourcePort);
        for (int i = 0; i < 4; ++i) answer[28 + i] = uint8_t(sourceAddress >> (24 - 8 * i));
        sendto(sockets[changeIp][changePort], answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    }
    return 0;
}
