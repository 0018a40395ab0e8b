// Port mapping by NAT-PMP, over Debian's libnatpmp: the router's public
// address first, then the mapping; a non-blocking exchange on libnatpmp's
// own socket (it resends at 250 ms, 500 ms, ...), polled by the game's loop.
#include <natpmp.h>
#include <poll.h>

#include "net/port_mapping_backend.h"

namespace {

// A router that has not answered in this time does not speak NAT-PMP.
constexpr uint64_t answerWaitMs = 2000;
// How long removing waits for the router to confirm.
constexpr int removeWaitMs = 1000;

enum class Step : uint8_t {
    idle,
    askAddress,  // the public address asked for
    askMapping,  // the mapping asked for
    mapped,      // held, until renewAt
    renewing,    // held, the renewal asked for
    refused,
};

natpmp_t nat{};
bool open = false;
Step step = Step::idle;
uint16_t localPort = 0;
uint32_t lease = 0;
uint64_t askedAt = 0;     // when the step's request went out
uint64_t renewAt = 0;     // when the lease is half gone
uint64_t expiresAt = 0;   // when it is gone
BackendAnswer answer;

std::string codeText(int code) {
    const char* what = "error";
    switch (code) {
    case NATPMP_ERR_CANNOTGETGATEWAY: what = "no default gateway"; break;
    case NATPMP_ERR_SOCKETERROR: what = "no socket"; break;
    case NATPMP_ERR_CONNECTERR: what = "cannot reach the gateway"; break;
    case NATPMP_ERR_SENDERR: what = "cannot send"; break;
    case NATPMP_ERR_RECVFROM: what = "cannot receive"; break;
    case NATPMP_ERR_NOGATEWAYSUPPORT: what = "the gateway does not speak NAT-PMP"; break;
    case NATPMP_ERR_WRONGPACKETSOURCE: what = "an answer from elsewhere"; break;
    case NATPMP_ERR_UNSUPPORTEDVERSION: what = "unsupported version"; break;
    case NATPMP_ERR_UNSUPPORTEDOPCODE: what = "unsupported request"; break;
    case NATPMP_ERR_UNDEFINEDERROR: what = "undefined error"; break;
    case NATPMP_ERR_NOTAUTHORIZED: what = "not authorized"; break;
    case NATPMP_ERR_NETWORKFAILURE: what = "network failure"; break;
    case NATPMP_ERR_OUTOFRESOURCES: what = "out of resources"; break;
    default: break;
    }
    return std::string(what) + " (" + std::to_string(code) + ")";
}

void closeSocket() {
    if (open) closenatpmp(&nat);
    open = false;
}

void refuse(MappingRefusal why, const std::string& detail) {
    closeSocket();
    step = Step::refused;
    answer = BackendAnswer{};
    answer.status = BackendStatus::refused;
    answer.refusal = why;
    answer.detail = detail;
}

void ask(Step next, int sent, uint64_t now) {
    if (sent < 0) {
        refuse(natpmpRefusal(sent), codeText(sent));
        return;
    }
    step = next;
    askedAt = now;
}

void askMapping(uint16_t publicPort, uint64_t now, Step next) {
    ask(next, sendnewportmappingrequest(&nat, NATPMP_PROTOCOL_UDP, localPort, publicPort, lease), now);
}

void start(uint16_t port, uint32_t leaseSeconds, uint64_t now) {
    closeSocket();
    localPort = port;
    lease = leaseSeconds;
    answer = BackendAnswer{};
    answer.status = BackendStatus::pending;
    const int opened = initnatpmp(&nat, 0, 0);
    if (opened < 0) {
        refuse(natpmpRefusal(opened), codeText(opened));
        return;
    }
    open = true;
    ask(Step::askAddress, sendpublicaddressrequest(&nat), now);
}

// The router's answer to the step's request, if one came.
void takeAnswer(uint64_t now) {
    natpmpresp_t response{};
    const int got = readnatpmpresponseorretry(&nat, &response);
    if (got == NATPMP_TRYAGAIN) {
        if (now - askedAt < answerWaitMs) return;
        if (step != Step::renewing) {
            refuse(MappingRefusal::noRouter, "no answer in " + std::to_string(answerWaitMs / 1000) + " s");
        } else if (now >= expiresAt) {
            refuse(MappingRefusal::lost, "no answer to the renewal");
        } else {
            askMapping(answer.publicPort, now, Step::renewing);  // ask again while the lease lasts
        }
        return;
    }
    if (got < 0) {
        refuse(step == Step::renewing ? MappingRefusal::lost : natpmpRefusal(got), codeText(got));
        return;
    }
    if (step == Step::askAddress && response.type == NATPMP_RESPTYPE_PUBLICADDRESS) {
        const uint32_t address = ntohl(response.pnu.publicaddress.addr.s_addr);
        if (!isPublicAddress(address)) {
            refuse(MappingRefusal::carrierNat, "the router's address " + ipv4Text(address) + " is not public");
            return;
        }
        answer.publicAddress = address;
        askMapping(localPort, now, Step::askMapping);
        return;
    }
    if ((step == Step::askMapping || step == Step::renewing) && response.type == NATPMP_RESPTYPE_UDPPORTMAPPING) {
        const uint32_t granted = response.pnu.newportmapping.lifetime;
        if (response.pnu.newportmapping.mappedpublicport == 0 || granted == 0) {
            refuse(step == Step::renewing ? MappingRefusal::lost : MappingRefusal::denied, "no port granted");
            return;
        }
        answer.status = BackendStatus::mapped;
        answer.publicPort = response.pnu.newportmapping.mappedpublicport;
        answer.detail = "mapped " + ipv4Text(answer.publicAddress) + ":" + std::to_string(answer.publicPort) +
                        " for " + std::to_string(granted) + " s";
        step = Step::mapped;
        renewAt = now + uint64_t(granted) * 500;
        expiresAt = now + uint64_t(granted) * 1000;
    }
    // Anything else (a late answer to an earlier request) is dropped.
}

BackendAnswer poll(uint64_t now) {
    switch (step) {
    case Step::askAddress:
    case Step::askMapping:
    case Step::renewing: takeAnswer(now); break;
    case Step::mapped:
        if (now >= renewAt) askMapping(answer.publicPort, now, Step::renewing);
        break;
    case Step::idle:
    case Step::refused: break;
    }
    return answer;
}

bool holding() {
    return step == Step::askMapping || step == Step::mapped || step == Step::renewing;
}

void cancel() {
    if (holding()) sendnewportmappingrequest(&nat, NATPMP_PROTOCOL_UDP, localPort, 0, 0);
    closeSocket();
    step = Step::idle;
    answer = BackendAnswer{};
}

void remove() {
    if (holding() && sendnewportmappingrequest(&nat, NATPMP_PROTOCOL_UDP, localPort, 0, 0) >= 0) {
        // Wait for the router's word, resending as libnatpmp does, for a bounded time.
        for (int waited = 0; waited < removeWaitMs; waited += 50) {
            pollfd descriptor{nat.s, POLLIN, 0};
            ::poll(&descriptor, 1, 50);
            natpmpresp_t response{};
            const int got = readnatpmpresponseorretry(&nat, &response);
            if (got != NATPMP_TRYAGAIN) break;
        }
    }
    closeSocket();
    step = Step::idle;
    answer = BackendAnswer{};
}

}  // namespace

MappingRefusal natpmpRefusal(int code) {
    switch (code) {
    case NATPMP_ERR_NETWORKFAILURE: return MappingRefusal::carrierNat;
    case NATPMP_ERR_NOTAUTHORIZED:
    case NATPMP_ERR_OUTOFRESOURCES:
    case NATPMP_ERR_UNDEFINEDERROR: return MappingRefusal::denied;
    case NATPMP_ERR_CANNOTGETGATEWAY:  // no default route: no router to ask
    case NATPMP_ERR_NOGATEWAYSUPPORT:
    case NATPMP_ERR_UNSUPPORTEDVERSION:
    case NATPMP_ERR_UNSUPPORTEDOPCODE:
    case NATPMP_ERR_WRONGPACKETSOURCE: return MappingRefusal::noRouter;
    default: break;
    }
    return MappingRefusal::failed;
}

const MappingBackend natpmpBackend = {MappingProtocol::natpmp, start, poll, cancel, remove};
