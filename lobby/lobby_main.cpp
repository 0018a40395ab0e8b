// quirlzug-lobby [--port N]: the lobby server. Two UDP sockets (the main
// port and the probe port, the next one), one poll loop, the logic in
// lobby_server. It writes nothing but a line of counts on standard error,
// every five minutes, on SIGUSR1 and at the end (SIGTERM, SIGINT); it keeps
// no state on disk and needs no privilege.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lobby/lobby_server.h"

namespace {

constexpr int batch = 64;                     // datagrams read (and sent) per call
constexpr size_t bufferSize = 2048;           // larger than any datagram the lobby takes
constexpr uint64_t countsEveryMillis = 300000;

volatile sig_atomic_t countsAsked = 0;
volatile sig_atomic_t endAsked = 0;

void onSignal(int signal) {
    if (signal == SIGUSR1) countsAsked = 1;
    else endAsked = 1;
}

uint64_t nowMillis() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

// The usage, on `out`: to standard output for --help, to standard error for a wrong argument.
void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: quirlzug-lobby [--port N]\n"
                 "       quirlzug-lobby --help | --version\n"
                 "The lobby where two quirlzug games meet by a short code.\n"
                 "  --port N      the UDP port to listen on, 1024 to 65534 (default %u); the probe port is N+1\n"
                 "  --help, -h    print this and end\n"
                 "  --version     print the version and end\n",
                 lobbyDefaultPort);
}

int usage() {
    printUsage(stderr);
    return 2;
}

int openSocket(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int size = 1 << 20;  // room for a burst of relayed datagrams
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One socket's reading: a batch of datagrams at a time.
struct Batch {
    char buffers[batch][bufferSize];
    sockaddr_in from[batch];
    iovec io[batch];
    mmsghdr headers[batch];
};

sockaddr_in socketAddress(LobbyEndpoint e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(e.address);
    a.sin_port = htons(e.port);
    return a;
}

// Sends the batch's answers and forwards on their sockets; a datagram the
// kernel will not take now is lost, as on any link.
void sendAll(const int fds[2], const std::vector<LobbySend>& sends, const std::vector<std::string_view>& payloads) {
    std::vector<mmsghdr> headers(sends.size());
    std::vector<sockaddr_in> to(sends.size());
    std::vector<iovec> io(sends.size());
    for (int port = 0; port < 2; ++port) {
        size_t count = 0;
        for (size_t n = 0; n < sends.size(); ++n) {
            if (int(sends[n].port) != port) continue;
            to[count] = socketAddress(sends[n].to);
            io[count].iov_base = const_cast<char*>(payloads[n].data());
            io[count].iov_len = payloads[n].size();
            headers[count] = mmsghdr{};
            headers[count].msg_hdr.msg_name = &to[count];
            headers[count].msg_hdr.msg_namelen = sizeof to[count];
            headers[count].msg_hdr.msg_iov = &io[count];
            headers[count].msg_hdr.msg_iovlen = 1;
            ++count;
        }
        for (size_t at = 0; at < count;) {
            const int sent = sendmmsg(fds[port], &headers[at], unsigned(count - at), 0);
            if (sent > 0) at += size_t(sent);
            else if (sent < 0 && errno == EINTR) continue;
            else ++at;  // this one refused (a port unreachable, a full buffer): go on with the next
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    uint16_t port = lobbyDefaultPort;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("quirlzug-lobby " QUIRLZUG_VERSION);
            return 0;
        }
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 1024 || value > 65534) return usage();
            port = uint16_t(value);
        } else {
            return usage();
        }
    }
    const int fds[2] = {openSocket(port), openSocket(uint16_t(port + 1))};
    if (fds[0] < 0 || fds[1] < 0) {
        std::fprintf(stderr, "quirlzug-lobby: cannot listen on UDP ports %u and %u: %s\n", port, port + 1,
                     std::strerror(errno));
        return 1;
    }
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // The signals are let in only while the loop sleeps, so none is missed.
    sigset_t blocked, open;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigprocmask(SIG_BLOCK, &blocked, &open);
    sigdelset(&open, SIGUSR1);
    sigdelset(&open, SIGTERM);
    sigdelset(&open, SIGINT);

    static Lobby lobby;
    lobbyStart(lobby, LobbyLimits{}, port, 0);
    std::fprintf(stderr, "quirlzug-lobby: listening on UDP ports %u and %u\n", port, port + 1);

    static Batch in;
    std::vector<LobbySend> sends;
    std::vector<std::string_view> payloads;
    std::vector<int> sourceOf;  // each send's datagram received
    uint64_t nextTick = nowMillis() + 1000, nextCounts = nowMillis() + countsEveryMillis;
    while (!endAsked) {
        pollfd polls[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        const uint64_t now = nowMillis();
        const uint64_t wait = nextTick > now ? nextTick - now : 0;
        const timespec timeout{time_t(wait / 1000), long(wait % 1000) * 1000000};
        const int ready = ppoll(polls, 2, &timeout, &open);
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "quirlzug-lobby: poll failed: %s\n", std::strerror(errno));
            return 1;
        }
        for (int p = 0; p < 2 && ready > 0; ++p) {
            if (!(polls[p].revents & POLLIN)) continue;
            for (int bursts = 0; bursts < 16; ++bursts) {  // then the other socket and the clock get their turn
                for (int n = 0; n < batch; ++n) {
                    in.io[n] = iovec{in.buffers[n], bufferSize};
                    in.headers[n] = mmsghdr{};
                    in.headers[n].msg_hdr.msg_name = &in.from[n];
                    in.headers[n].msg_hdr.msg_namelen = sizeof in.from[n];
                    in.headers[n].msg_hdr.msg_iov = &in.io[n];
                    in.headers[n].msg_hdr.msg_iovlen = 1;
                }
                const int got = recvmmsg(fds[p], in.headers, batch, MSG_DONTWAIT, nullptr);
                if (got <= 0) break;
                const uint64_t at = nowMillis();
                sends.clear();
                sourceOf.clear();
                for (int n = 0; n < got; ++n) {
                    const mmsghdr& h = in.headers[n];
                    if ((h.msg_hdr.msg_flags & MSG_TRUNC) || h.msg_hdr.msg_namelen != sizeof(sockaddr_in) ||
                        in.from[n].sin_family != AF_INET) {
                        ++lobby.counts.dropped;
                        continue;
                    }
                    const std::string_view bytes(in.buffers[n], h.msg_len);
                    const LobbyEndpoint from{ntohl(in.from[n].sin_addr.s_addr), ntohs(in.from[n].sin_port)};
                    lobbyReceive(lobby, LobbyPort(p), from, bytes, at, sends);
                    sourceOf.resize(sends.size(), n);
                }
                payloads.clear();
                for (size_t s = 0; s < sends.size(); ++s)
                    payloads.push_back(sends[s].relay ? std::string_view(in.buffers[sourceOf[s]], in.headers[sourceOf[s]].msg_len)
                                                      : std::string_view(sends[s].bytes));
                sendAll(fds, sends, payloads);
                if (got < batch) break;
            }
        }
        const uint64_t after = nowMillis();
        if (after >= nextTick) {
            lobbyTick(lobby, after);
            nextTick = after + 1000;
        }
        if (countsAsked || after >= nextCounts) {
            countsAsked = 0;
            nextCounts = after + countsEveryMillis;
            std::fprintf(stderr, "%s\n", lobbyCountsLine(lobby).c_str());
        }
    }
    std::fprintf(stderr, "%s\n", lobbyCountsLine(lobby).c_str());
    close(fds[0]);
    close(fds[1]);
    return 0;
}
