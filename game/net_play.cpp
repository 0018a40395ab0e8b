// Network play's sessions. The host listens for one guest, answers its hello
// (the join code, the protocol version, the font), and once one is joined
// sends each race's start and runs the race in lockstep with it; the guest
// waits for the host's races and runs each the same way. Whatever the other
// side sends is checked: a message that breaks the protocol ends the
// connection, a side that is silent for two seconds is taken for gone.
#include "game/net_play.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <random>

#include "platform/clock.h"
#include "game/net_link.h"
#include "game/race_pacer.h"
#include "scores/scores.h"
#include "net/lockstep.h"
#include "platform/cp437.h"
#include "platform/key_queue.h"
#include "platform/stroke_font.h"
#include "race/player_keys.h"
#include "race/worms.h"
#include "replay/surface_hash.h"
#include "state/settings.h"

namespace {

constexpr double knockMillis = 5000;          // a guest that connected must say hello within this
constexpr double wrongCodeMillis = 1000;      // after a wrong join code, the next is looked at this much later
constexpr double silenceMillis = 2500;        // a side not heard of for this long is gone
constexpr double aliveMillis = 250;           // a side that has sent nothing for this long says it is there
constexpr double lingerMillis = 10000;        // after a race, its last keys are sent again until the other side has ended it too
constexpr double resendMillis = 20;           // a stalled side sends its keys again this often
constexpr double joinMillis = 10000;          // a guest waits this long for the host's answer
constexpr double frameMillis = 1000.0 / 60.0;

struct NetPlay {
    NetRole role;                    // what this side is
    NetFont font;                    // what this machine draws the winner's name with
    // The host.
    uint16_t port;                   // where it listens
    uint32_t code;                   // this run's join code
    std::string address;             // the address a friend joins at
    int guest = -1;                  // the joined guest's peer, -1 for none
    std::string guestAddress;        // its address
    int knocking = -1;               // a peer that connected and has not yet been answered
    double knockedAt;                // when it connected
    std::string hello;               // its hello, held while a wrong code's pause lasts
    double wrongCodeUntil;           // no hello is looked at before this
    std::string event;               // what happened last, for the menu's note ("" for nothing)
    double shownRoundTrip = -1;      // the round trip the note shows, renewed once a second
    double roundTripShownAt = -1e9;  // when it was taken
    uint32_t races;                  // races started with a guest
    // The guest.
    int host = -1;                   // the host's peer
    bool startWaiting;               // a race's start has come and not been run yet
    NetStart start;                  // the latest race's start
    double startCameAt;              // when it came
    std::string notice;              // what the window says between races
    // The race.
    bool inLockstep;                 // the current race runs in lockstep
    Lockstep lockstep;               // its keys
    double lastSentAt;               // when this side's keys went out last
    bool ended;                      // this side's passes of the race are over
    double endedAt;                  // since when
    NetRaceEnd ownEnd;               // how the race ended here
    bool otherEnded;                 // the other side's end has come
    NetRaceEnd otherEnd;             // and how it ended there
    bool outOfStepSent;              // this side told the other the races differ
    bool startCut;                   // the other side's Escape has ended the start pause here
    // A test hook, not a feature: with QUIRLZUG_NET_STATS=FILE every race in
    // lockstep appends a line of figures to FILE as its passes end.
    double raceBeganAt;              // when the race's seed was drawn
    double stalledMillis;            // the race's passes waited this long for the other side
    uint32_t sentBefore;             // the link's bytes as the race began
    uint32_t receivedBefore;
    // For the backend.
    std::deque<NetRequest> requests; // what the other side asked for
    bool bell;                       // something to ring the bell for
    double lastHeardAt;              // when the other side was last heard of
    double lastSentAnyAt;            // when this side last sent it anything
};

NetPlay net{};

int otherPeer() { return net.role == NetRole::host ? net.guest : net.host; }

void send(const std::string& bytes, bool reliable) {
    netLinkSend(otherPeer(), bytes, reliable);
    net.lastSentAnyAt = nowMillis();
}

void sendTo(int peer, const std::string& bytes) {
    netLinkSend(peer, bytes, true);
    netLinkFlush();
}

NetFont localFont() { return loadStrokeFont() ? NetFont::stroked : NetFont::builtin; }

const char* fontName(NetFont font) { return font == NetFont::stroked ? "the stroked font" : "the built-in font"; }

// The first address of an interface that is up and not the loopback.
std::string ownAddress() {
    ifaddrs* list = nullptr;
    std::string found = "127.0.0.1";
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
        found = text;
        break;
    }
    freeifaddrs(list);
    return found;
}

// The race cannot go on with the other side: the backend ends it here.
void endLockstep() {
    if (!net.inLockstep) return;
    net.inLockstep = false;
    net.requests.push_back(NetRequest::endRace);
}

// The other side is gone (it left, it was silent, or it broke the protocol).
void lose(const std::string& why) {
    endLockstep();
    net.ended = false;
    net.bell = true;
    if (net.role == NetRole::host) {
        if (net.guest >= 0) netLinkDisconnect(net.guest);
        net.guest = -1;
        net.event = why;
    } else {
        if (net.host >= 0) netLinkDisconnect(net.host);
        net.host = -1;
        net.notice = why;
        net.requests.push_back(NetRequest::endRace);
    }
}

void appendStats(uint32_t passes) {
    const char* file = std::getenv("QUIRLZUG_NET_STATS");
    if (file == nullptr || file[0] == '\0') return;
    if (FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "race %u passes %u millis %.0f stalled %.0f sent %llu received %llu delay %u\n",
                     unsigned(net.lockstep.race), unsigned(passes), nowMillis() - net.raceBeganAt, net.stalledMillis,
                     static_cast<unsigned long long>(uint32_t(netLinkBytesSent() - net.sentBefore)),
                     static_cast<unsigned long long>(uint32_t(netLinkBytesReceived() - net.receivedBefore)),
                     unsigned(net.lockstep.delay));
        std::fclose(out);
    }
}

void compareEnds() {
    if (!net.ended || !net.otherEnded || net.ownEnd.race != net.otherEnd.race) return;
    net.ended = false;
    if (net.ownEnd.passes == net.otherEnd.passes && net.ownEnd.hash == net.otherEnd.hash) return;
    const std::string why = "Nicht mehr im Gleichschritt (Rennende)";
    net.bell = true;
    if (net.role == NetRole::host) net.event = why;
    else net.notice = why;
}

void outOfStep() {
    if (!net.outOfStepSent) {
        send(encodeSignal(NetType::outOfStep, net.lockstep.race), true);
        net.outOfStepSent = true;
    }
    const std::string why = "Nicht mehr im Gleichschritt (Durchgang " + std::to_string(net.lockstep.outOfStepPass) + ")";
    net.bell = true;
    if (net.role == NetRole::host) net.event = why;
    else net.notice = why;
    endLockstep();
}

// A message from the other side of the session.
void receive(const std::string& bytes) {
    NetMessage m{};
    std::string why;
    if (!decodeMessage(bytes, m, why)) {
        lose(net.role == NetRole::host ? "Protokollfehler des Mitspielers" : "Protokollfehler des Gastgebers");
        return;
    }
    const bool host = net.role == NetRole::host;
    switch (m.type) {
        case NetType::keys:
            if (!net.inLockstep && !net.ended) return;
            if (!lockstepReceive(net.lockstep, m.keys, why)) {
                lose(net.role == NetRole::host ? "Protokollfehler des Mitspielers" : "Protokollfehler des Gastgebers");
                return;
            }
            if (net.lockstep.outOfStep && net.inLockstep) outOfStep();
            if (net.lockstep.queuedUpTo == 0 && !net.startCut && !net.lockstep.remoteWaiting.empty() &&
                net.lockstep.remoteWaiting.front().escapeFirst) {
                net.startCut = true;
                net.requests.push_back(NetRequest::cutStart);
            }
            return;
        case NetType::start:
            if (host) break;
            net.start = m.start;
            net.startWaiting = true;
            net.startCameAt = nowMillis();
            net.requests.push_back(NetRequest::nextRace);
            return;
        case NetType::pause:
        case NetType::resume:
            if (net.inLockstep && m.race == net.lockstep.race)
                net.requests.push_back(m.type == NetType::pause ? NetRequest::hold : NetRequest::goOn);
            return;
        case NetType::raceEnd:
            net.otherEnded = true;
            net.otherEnd = m.raceEnd;
            compareEnds();
            return;
        case NetType::outOfStep:
            if (net.inLockstep && m.race == net.lockstep.race) {
                net.lockstep.outOfStep = true;
                net.outOfStepSent = true;
                outOfStep();
            }
            return;
        case NetType::leave:
            lose(host ? "Der Mitspieler ist gegangen" : "Der Gastgeber hat das Spiel beendet");
            return;
        case NetType::alive: return;
        case NetType::hello:
        case NetType::welcome:
        case NetType::refuse: break;
    }
    lose(host ? "Protokollfehler des Mitspielers" : "Protokollfehler des Gastgebers");
}

// ---- The host's door

void refuse(int peer, NetRefusal why) { sendTo(peer, encodeRefuse({why, netProtocolVersion, net.font})); }

void answerHello() {
    const int peer = net.knocking;
    NetMessage m{};
    std::string why;
    net.knocking = -1;
    if (!decodeMessage(net.hello, m, why) || m.type != NetType::hello || m.hello.protocol != netProtocolVersion) {
        refuse(peer, m.type == NetType::hello ? NetRefusal::otherVersion : NetRefusal::brokenHello);
        netLinkDisconnect(peer);
        return;
    }
    if (m.hello.code != net.code) {
        // Not a word on the host's screen; the next try waits a while.
        refuse(peer, NetRefusal::wrongCode);
        netLinkDisconnect(peer);
        net.wrongCodeUntil = nowMillis() + wrongCodeMillis;
        return;
    }
    const NetLinkPeer about = netLinkPeer(peer);
    if (m.hello.font != net.font) {
        refuse(peer, NetRefusal::otherFont);
        netLinkDisconnect(peer);
        net.event = std::string("Mitspieler abgewiesen: Schriftdatei fehlt ") +
                    (m.hello.font == NetFont::stroked ? "hier" : "dort");
        return;
    }
    net.guest = peer;
    net.lastHeardAt = nowMillis();
    net.guestAddress = about.address;
    net.event.clear();
    net.shownRoundTrip = -1;
    sendTo(peer, encodeWelcome());
}

void hostEvent(const NetLinkEvent& e) {
    switch (e.kind) {
        case NetLinkEvent::connected:
            if (net.guest >= 0 || net.knocking >= 0) {
                refuse(e.peer, NetRefusal::busy);
                netLinkDisconnect(e.peer);
            } else if (e.data != netProtocolVersion) {
                refuse(e.peer, NetRefusal::otherVersion);
                netLinkDisconnect(e.peer);
            } else {
                net.knocking = e.peer;
                net.knockedAt = nowMillis();
                net.hello.clear();
            }
            return;
        case NetLinkEvent::received:
            if (e.peer == net.guest) {
                net.lastHeardAt = nowMillis();
                receive(e.bytes);
            } else if (e.peer == net.knocking && net.hello.empty()) {
                net.hello = e.bytes;
                if (net.hello.empty()) net.hello = std::string(1, '\0');
            }
            return;
        case NetLinkEvent::disconnected:
            if (e.peer == net.guest) lose("Verbindung zum Mitspieler verloren");
            if (e.peer == net.knocking) net.knocking = -1;
            return;
    }
}

void guestEvent(const NetLinkEvent& e) {
    if (e.peer != net.host) return;
    if (e.kind == NetLinkEvent::received) {
        net.lastHeardAt = nowMillis();
        receive(e.bytes);
    }
    if (e.kind == NetLinkEvent::disconnected) lose("Verbindung zum Gastgeber verloren");
}

double roundTrip() { return netLinkPeer(otherPeer()).roundTrip; }

// A player's five keys by action, in the order left, right, faster, slower, shield.
uint8_t keyOf(const PlayerKeys& keys, int action) {
    const uint8_t byAction[5] = {keys.left, keys.right, keys.faster, keys.slower, keys.shield};
    return byAction[action];
}
int actionOf(const PlayerKeys& keys, uint8_t code) {
    for (int action = 0; action < 5; ++action)
        if (keyOf(keys, action) == code) return action;
    return -1;
}

uint32_t delayPasses() {
    const NetLinkPeer about = netLinkPeer(otherPeer());
    return lockstepDelayPasses(about.roundTrip, about.deviation, frameMillis, racePassesPerSecond);
}

// ---- The guest's way in

uint32_t readCode(const std::string& text) {
    if (text.size() < 6 || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        std::fputs("quirlzug: the join code is the six digits the host's menu shows\n", stderr);
        std::exit(2);
    }
    return uint32_t(std::stoul(text));
}

// The code typed on the terminal, without echo.
std::string askCode() {
    if (isatty(STDIN_FILENO) == 0) {
        std::fputs("quirlzug: --join needs --code CODE when there is no terminal to ask on\n", stderr);
        std::exit(2);
    }
    termios before{};
    const bool quiet = tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::fputs("Code: ", stderr);
    std::string line;
    std::getline(std::cin, line);
    if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    std::fputs("\n", stderr);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

[[noreturn]] void refused(const NetRefuse& r) {
    switch (r.why) {
        case NetRefusal::wrongCode: std::fputs("quirlzug: the host refused the join code\n", stderr); break;
        case NetRefusal::busy: std::fputs("quirlzug: the host has a guest already\n", stderr); break;
        case NetRefusal::otherVersion:
            std::fprintf(stderr, "quirlzug: the host speaks network protocol version %u, this game version %u\n",
                         unsigned(r.protocol), unsigned(netProtocolVersion));
            break;
        case NetRefusal::otherFont:
            std::fprintf(stderr,
                         "quirlzug: the host draws with %s, this machine with %s: both need the same "
                         "(the stroked font is Debian's hershey-fonts-data)\n",
                         fontName(r.font), fontName(net.font));
            break;
        case NetRefusal::brokenHello: std::fputs("quirlzug: the host did not understand this game\n", stderr); break;
    }
    netLinkClose();
    std::exit(2);
}

}  // namespace

bool netHostStart(uint16_t port, std::string& error) {
    if (!netLinkListen(port, error)) return false;
    net.role = NetRole::host;
    net.port = port;
    net.font = localFont();
    std::random_device entropy;
    net.code = 100000 + entropy() % 900000;
    net.address = ownAddress();
    return true;
}

void netGuestJoin(const std::string& hostName, uint16_t port, const std::string& codeText) {
    const uint32_t code = readCode(codeText.empty() ? askCode() : codeText);
    net.font = localFont();
    std::string error;
    if (!netLinkConnect(hostName, port, netProtocolVersion, error)) {
        std::fprintf(stderr, "quirlzug: %s\n", error.c_str());
        std::exit(1);
    }
    const double giveUpAt = nowMillis() + joinMillis;
    NetLinkEvent e{};
    while (nowMillis() < giveUpAt) {
        pollfd fd{netLinkFd(), POLLIN, 0};
        poll(&fd, 1, netLinkServiceMillis);
        while (netLinkService(e)) {
            if (e.kind == NetLinkEvent::connected) {
                net.host = e.peer;
                sendTo(e.peer, encodeHello({netProtocolVersion, code, net.font}));
            } else if (e.kind == NetLinkEvent::disconnected) {
                std::fprintf(stderr, "quirlzug: no connection to %s port %u\n", hostName.c_str(), unsigned(port));
                std::exit(1);
            } else {
                NetMessage m{};
                std::string why;
                if (!decodeMessage(e.bytes, m, why)) continue;
                if (m.type == NetType::refuse) refused(m.refuse);
                if (m.type == NetType::welcome) {
                    net.role = NetRole::guest;
                    net.lastHeardAt = nowMillis();
                    net.notice = "Warte auf den Gastgeber ...";
                    return;
                }
            }
        }
    }
    std::fprintf(stderr,
                 "quirlzug: no answer from %s port %u (does it run quirlzug --host, and does UDP port %u reach it?)\n",
                 hostName.c_str(), unsigned(port), unsigned(port));
    std::exit(1);
}

NetRole netRole() { return net.role; }

bool netJoined() { return otherPeer() >= 0; }

int netFd() { return net.role == NetRole::none ? -1 : netLinkFd(); }

int netServeWithinMillis() {
    if (net.role == NetRole::none) return -1;
    if (net.ended && !net.otherEnded) return int(resendMillis);
    return netLinkServiceMillis;
}

bool netServe() {
    if (net.role == NetRole::none) return false;
    const std::string noteBefore = netMenuNote();
    NetLinkEvent e{};
    while (netLinkService(e)) {
        if (net.role == NetRole::host) hostEvent(e);
        else guestEvent(e);
    }
    const double now = nowMillis();
    if (net.role == NetRole::host && net.knocking >= 0) {
        if (!net.hello.empty() && now >= net.wrongCodeUntil) {
            answerHello();
        } else if (now - net.knockedAt > knockMillis) {
            netLinkDisconnect(net.knocking);
            net.knocking = -1;
        }
    }
    const int other = otherPeer();
    if (other >= 0 && now - net.lastHeardAt > silenceMillis)
        lose(net.role == NetRole::host ? "Verbindung zum Mitspieler verloren" : "Verbindung zum Gastgeber verloren");
    if (other >= 0 && now - net.lastSentAnyAt >= aliveMillis) send(encodeSignal(NetType::alive, 0), false);
    // After the race its last keys go again until the other side has ended it too.
    if (net.ended && !net.otherEnded && now - net.endedAt < lingerMillis && now - net.lastSentAt >= resendMillis)
        netFrameEnds(false);
    if (net.role == NetRole::host && net.guest >= 0 && now - net.roundTripShownAt >= 1000) {
        net.roundTripShownAt = now;
        net.shownRoundTrip = roundTrip();
    }
    netLinkFlush();
    return netMenuNote() != noteBefore;
}

NetRequest netTakeRequest() {
    if (net.requests.empty()) return NetRequest::none;
    const NetRequest r = net.requests.front();
    net.requests.pop_front();
    return r;
}

std::string netMenuNote() {
    if (net.role != NetRole::host) return {};
    std::string note;
    if (net.guest >= 0) {
        note = "Mitspieler " + net.guestAddress + " ist dabei";
        if (net.shownRoundTrip >= 0) {
            const double delay = lockstepDelayMillis(delayPasses(), racePassesPerSecond);
            note += ", Ping " + std::to_string(int(std::lround(net.shownRoundTrip))) + " ms, Eingabeverz\x94gerung " +
                    std::to_string(int(std::lround(delay))) + " ms";
        }
    } else {
        const std::string where = net.address + ":" + std::to_string(net.port);
        const std::string code = std::to_string(net.code);
        note = net.event.empty() ? "Mitspielen: quirlzug --join " + where + " --code " + code
                                 : net.event + ". " + where + ", Code " + code;
    }
    return note;
}

bool netTakeBell() {
    const bool ring = net.bell;
    net.bell = false;
    return ring;
}

std::string netGuestNotice() { return net.notice; }

std::string netOtherName() { return gameSettings.playerName[net.role == NetRole::host ? 2 : 1]; }

uint64_t netRaceSeed(uint64_t clockSeed) {
    net.ended = false;
    net.otherEnded = false;
    net.outOfStepSent = false;
    net.startCut = false;
    net.raceBeganAt = nowMillis();
    net.stalledMillis = 0;
    net.sentBefore = netLinkBytesSent();
    net.receivedBefore = netLinkBytesReceived();
    if (net.role == NetRole::guest && net.startWaiting && net.host >= 0) {
        net.startWaiting = false;
        lockstepStart(net.lockstep, NetSide::guest, net.start.race, net.start.inputDelay);
        net.inLockstep = true;
        net.lastSentAt = 0;
        return net.start.seed;
    }
    if (net.role != NetRole::host || net.guest < 0) return clockSeed;
    NetStart start{};
    start.race = ++net.races;
    start.settings = gameSettings;
    for (WormIndex i = 1; i <= wormCount; ++i) {
        start.lastBoostMark[i] = worms[i].lastBoostMark;
        start.lastBrakeMark[i] = worms[i].lastBrakeMark;
    }
    start.seed = clockSeed;
    start.inputDelay = uint16_t(delayPasses());
    start.startPauseMillis = 10000;
    for (WormIndex i = 1; i <= wormCount; ++i) start.wins[i] = raceScores.wins[i];
    start.firstTo = raceScores.target;
    send(encodeStart(start), true);
    netLinkFlush();
    lockstepStart(net.lockstep, NetSide::host, start.race, start.inputDelay);
    net.inLockstep = true;
    net.lastSentAt = 0;
    return clockSeed;
}

bool netInLockstep() { return net.inLockstep; }

const NetStart* netPendingStart() { return net.startWaiting ? &net.start : nullptr; }

double netStartPauseLeft() {
    // The host's pause began half a round trip before its start came here.
    return net.start.startPauseMillis - roundTrip() / 2 - (nowMillis() - net.startCameAt);
}

void netTypeKey(KeyStroke key) {
    if (!net.inLockstep) return;
    if (net.role == NetRole::host) {
        // The guest steers player 2.
        if (!key.extended && actionOf(playerKeys[2], key.code) >= 0) return;
    } else {
        // The guest steers player 2 with either player's keys; nothing else of its reaches the race but Escape.
        if (key.extended) return;
        const int action = actionOf(playerKeys[1], key.code);
        if (action >= 0) key.code = keyOf(playerKeys[2], action);
        if (actionOf(playerKeys[2], key.code) < 0 && key.code != keyEscape) return;
    }
    lockstepType(net.lockstep, key);
}

void netEscapeInStartPause() {
    if (net.inLockstep) lockstepEscapeFirst(net.lockstep);
}

void netHold() {
    if (net.inLockstep) send(encodeSignal(NetType::pause, net.lockstep.race), true);
}

void netGoOn() {
    if (net.inLockstep) send(encodeSignal(NetType::resume, net.lockstep.race), true);
}

bool netPassReady(uint32_t pass) {
    if (!net.inLockstep) return true;
    lockstepPassBegins(net.lockstep, pass);
    return lockstepReady(net.lockstep, pass);
}

void netPassKeys(uint32_t pass) {
    if (!net.inLockstep) return;
    std::vector<KeyStroke> keys;
    lockstepTake(net.lockstep, pass, keys);
    for (const KeyStroke& key : keys) postKey(key);
    if (pass > 1 && (pass - 1) % fingerprintPasses == 0) {
        lockstepFingerprint(net.lockstep, pass - 1, surfaceHash());
        if (net.lockstep.outOfStep) outOfStep();
    }
}

void netFrameEnds(bool stalled) {
    if (!net.inLockstep && !net.ended) return;
    send(encodeKeys(lockstepMessage(net.lockstep, stalled)), false);
    net.lastSentAt = nowMillis();
}

void netStalled(double millis) { net.stalledMillis += millis; }

void netRaceEnds(uint32_t passes, uint32_t picture) {
    if (!net.inLockstep) return;
    appendStats(passes);
    net.inLockstep = false;
    net.ended = true;
    net.endedAt = nowMillis();
    net.ownEnd = {net.lockstep.race, passes, picture};
    send(encodeRaceEnd(net.ownEnd), true);
    netFrameEnds(false);
    netLinkFlush();
    compareEnds();
}

void netLeave() {
    if (net.role == NetRole::none) return;
    if (otherPeer() >= 0) send(encodeSignal(NetType::leave, 0), true);
    netLinkClose();
    net.role = NetRole::none;
}
