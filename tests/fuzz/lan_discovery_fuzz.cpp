// libFuzzer harness of the local network's discovery readers: any datagram,
// as a stranger on the network might send it to a host's responder or to a
// searching guest. A datagram either reads or is refused; one that reads as a
// query or an answer is exactly what the writer makes of what was read (so
// nothing in it went unchecked), an answer's name stays in its bounds, and
// no answer is larger than a query.
#include <cstdint>
#include <string_view>

#include "net/lan_discovery.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    uint32_t nonce = 0;
    if (readLanQuery(datagram, nonce)) require(writeLanQuery(nonce) == datagram, "a query that reads is written back the same");
    // The answer's own nonce, so that answers can read at all.
    const uint32_t answered = size >= 10 ? uint32_t(data[6] | data[7] << 8 | data[8] << 16 | uint32_t(data[9]) << 24) : 0;
    LanHost host;
    if (readLanAnswer(datagram, answered, host)) {
        require(host.name.size() <= lanNameLimit, "a name within its bound");
        require(host.port != 0, "a game port");
        require(writeLanAnswer(answered, host) == datagram, "an answer that reads is written back the same");
        require(datagram.size() <= lanQuerySize, "no answer is larger than a query");
    }
    return 0;
}
