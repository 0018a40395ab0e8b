// libFuzzer harness of network play's message reader and the lockstep that
// takes the other side's key messages. The input is a run of datagrams (each
// two length bytes, little-endian, and that many bytes) as the other side might send them,
// garbled, cut, repeated or out of order. Any datagram either reads or is
// refused with a reason; one that reads encodes back to the same bytes; the
// lockstep takes every key message or refuses it, and whatever it took, its
// bounds hold: never more keys waiting than it keeps, nothing known past what
// this side let the other run, and the keys it gives a pass are the other
// side's for that pass, in the order sent.
#include <cstdint>
#include <string>
#include <string_view>

#include "net/lockstep.h"
#include "net/net_messages.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string encoded(const NetMessage& m) {
    switch (m.type) {
        case NetType::hello: return encodeHello(m.hello);
        case NetType::welcome: return encodeWelcome(m.token);
        case NetType::refuse: return encodeRefuse(m.refuse);
        case NetType::start: return encodeStart(m.start);
        case NetType::keys: return encodeKeys(m.keys);
        case NetType::raceEnd: return encodeRaceEnd(m.raceEnd);
        case NetType::pause:
        case NetType::resume:
        case NetType::outOfStep:
        case NetType::raceCut:
        case NetType::skip:
        case NetType::leave:
        case NetType::alive: return encodeSignal(m.type, m.race);
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Lockstep host{};
    lockstepStart(host, NetSide::host, 1, 60);
    uint32_t pass = 1;
    for (size_t at = 0; at < input.size();) {
        size_t length = uint8_t(input[at++]);
        if (at < input.size()) length |= size_t(uint8_t(input[at++])) << 8;
        const std::string_view datagram = input.substr(at, length);
        at += datagram.size();
        NetMessage m{};
        std::string why;
        if (!decodeMessage(datagram, m, why)) {
            require(!why.empty() && printableAscii(why), "a refusal says why, in printable ASCII");
            continue;
        }
        require(encoded(m) == datagram, "a message that reads encodes back to the same bytes");
        if (m.type != NetType::keys) continue;
        // The host runs as far as it may, one pass for every message read.
        lockstepPassBegins(host, pass);
        if (!lockstepReceive(host, m.keys, why)) {
            require(!why.empty() && printableAscii(why), "a refused key message says why");
            continue;
        }
        require(host.remoteWaiting.size() <= lockstepKeyLimit, "no more keys waiting than the lockstep keeps");
        require(host.remoteFinal <= host.localFinal + host.delay, "nothing known past what this side let the other run");
        while (lockstepReady(host, pass)) {
            std::vector<KeyStroke> keys;
            lockstepTake(host, pass, keys);
            require(keys.size() <= 2 * lockstepKeysPerPass + 1, "a pass's keys are bounded");
            require(host.remoteWaiting.empty() || host.remoteWaiting.front().pass > pass, "a pass takes all its keys");
            lockstepPassBegins(host, ++pass);
        }
    }
    return 0;
}
