// The lobby's logic alone, without sockets: codes registered per second,
// joins answered per second (each a new guest at one of 10,000 live codes),
// and relayed datagrams per second among 1,000 relayed matches at the game's
// traffic (60 bytes, 64 a second each way), with the matches one core would
// carry at that rate. The socket loop's figures over loopback come from
// bench/lobby_relay.sh.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lobby/lobby_server.h"

namespace {

// Player n's endpoint: a public address of its own.
LobbyEndpoint player(uint32_t n) { return {0x0b000000u + n, uint16_t(40000 + n % 20000)}; }

LobbyLimits roomyLimits() {
    LobbyLimits limits;
    limits.maxCodes = 1u << 30;
    limits.maxRelays = 1u << 20;
    return limits;
}

void BM_LobbyRegister(benchmark::State& state) {
    static Lobby lobby;
    std::vector<LobbySend> out;
    constexpr uint32_t batch = 10000;
    for (auto _ : state) {
        lobbyStart(lobby, roomyLimits(), 47380, 1);
        for (uint32_t n = 0; n < batch; ++n) {
            out.clear();
            const LobbyEndpoint at = player(n);
            lobbyReceive(lobby, LobbyPort::main, at, encodeLobbyRegister({n + 1, at, 0}), 1000, out);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["codes_per_s"] = benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate);
}

void BM_LobbyJoin(benchmark::State& state) {
    static Lobby lobby;
    lobbyStart(lobby, roomyLimits(), 47380, 1);
    std::vector<LobbySend> out;
    std::vector<uint32_t> codes;
    constexpr uint32_t hosts = 10000;
    for (uint32_t n = 0; n < hosts; ++n) {
        out.clear();
        lobbyReceive(lobby, LobbyPort::main, player(n), encodeLobbyRegister({n + 1, player(n), 0}), 1000, out);
        LobbyMessage m{};
        std::string why;
        readLobbyMessage(out[0].bytes, m, why);
        codes.push_back(m.registered.code);
    }
    uint32_t guest = hosts;
    uint64_t answered = 0, now = 1000;
    // A thousand joins a second of the lobby's time, so that the guests' rate slots refill.
    for (auto _ : state) {
        out.clear();
        const LobbyEndpoint at = player(guest);
        lobbyReceive(lobby, LobbyPort::main, at, encodeLobbyJoin({codes[guest % hosts], guest, at, 0}), ++now, out);
        answered += out.size() == 2;
        guest = guest + 1 < (1u << 24) ? guest + 1 : hosts;
    }
    if (answered != uint64_t(state.iterations())) state.SkipWithError("a join was not answered");
    state.counters["joins_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LobbyRelay(benchmark::State& state) {
    static Lobby lobby;
    lobbyStart(lobby, roomyLimits(), 47380, 1);
    std::vector<LobbySend> out;
    constexpr uint32_t matches = 1000;
    std::vector<LobbyEndpoint> sides;
    for (uint32_t n = 0; n < matches; ++n) {
        const LobbyEndpoint host = player(2 * n), guest = player(2 * n + 1);
        out.clear();
        lobbyReceive(lobby, LobbyPort::main, host, encodeLobbyRegister({n + 1, host, 0}), 1000, out);
        LobbyMessage m{};
        std::string why;
        readLobbyMessage(out[0].bytes, m, why);
        out.clear();
        lobbyReceive(lobby, LobbyPort::main, guest, encodeLobbyJoin({m.registered.code, n + 1, guest, lobbyJoinRelay}), 1000, out);
        sides.push_back(host);
        sides.push_back(guest);
    }
    const std::string datagram(60, 'g');
    // Every side sends one datagram per 1/64 s: 128,000 datagrams a second of game time.
    uint64_t sent = 0, forwarded = 0;
    for (auto _ : state) {
        const uint64_t now = 1000 + sent * 1000 / (64 * 2 * matches);
        out.clear();
        lobbyReceive(lobby, LobbyPort::main, sides[sent % sides.size()], datagram, now, out);
        forwarded += out.size();
        ++sent;
    }
    if (forwarded != sent) state.SkipWithError("a datagram at the game's rate was not forwarded");
    state.counters["datagrams_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["matches_per_core"] =
        benchmark::Counter(double(state.iterations()) / (64.0 * 2), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_LobbyRegister)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LobbyJoin);
BENCHMARK(BM_LobbyRelay);
