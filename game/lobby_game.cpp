// The host's code at the lobby and the guest's meeting by it, as the game
// runs them: the walk served after every serve of the session, its state
// worded for the host's menu and the guest's terminal.
#include "game/lobby_game.h"

#include <poll.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/invocation.h"
#include "game/net_game.h"
#include "lobby/invite_code.h"
#include "net/enet_transport.h"
#include "net/lobby_path.h"
#include "platform/clock.h"
#include "platform/key_notation.h"
#include "platform/text_screen.h"
#include "platform/texts.h"

namespace {

// Measured from `began` in meetAtLobby; the loop there tests it before each wait.
constexpr double meetMostMillis = 20000;  // the guest's meeting ends by then, whatever the lobby does

// One record serves both sides: `walk.host` tells the host's use from the guest's, and the fields
// about the relay each matter to one side only.
struct LobbyGame {
    bool on;                 // a lobby is in use
    std::string name;        // as the user gave it
    LobbyWalk walk;
    bool relayEndTold;       // the guest has said that the relay ended
    bool relayedGuest;       // the host's guest came through the relay
};

// Zero-initialised, so `on` starts false and the functions called on every serve do nothing until
// hostAtLobby or meetAtLobby sets it.
LobbyGame at{};

// Setting the lowest bit makes every key odd: a drawn 6 becomes 7, and a drawn 0 becomes 1.
uint64_t newKey() {
    uint64_t key = 0;
    kernelRandom(&key, sizeof key);
    return key | 1;  // never 0, which the lobby refuses
}

// Takes in everything that has arrived before the tick, so the walk's timers run on its newest
// state. Both steps share one `now`, and their datagrams gather in `out` to go out together at the
// end.
void serveWalk(double now) {
    std::vector<LobbyDatagram> out;
    LobbyEndpoint from{};
    std::string bytes;
    while (lobbyPathTake(from, bytes)) lobbyWalkReceive(at.walk, from, bytes, now, out);
    lobbyWalkTick(at.walk, now, out);
    lobbyPathSend(out);
}

// Never returns, so callers need no return after it and may rely on the condition they tested from
// there on.
[[noreturn]] void meetingFailed(const std::string& line, int status) {
    std::fprintf(stderr, "quirlzug: %s\n", line.c_str());
    netLinkClose();
    std::exit(status);
}

// Why the lobby refused, as one line: the host's menu and the guest's terminal.
std::string refusalText(const LobbyWalk& w, const std::string& lobby) {
    const std::string code = formatInviteCode(w.code);
    // The walk's `detail` depends on the refusal: seconds to wait for a full or busy lobby, the
    // lobby's protocol version for otherVersion.
    const std::string wait = std::to_string(w.detail);
    switch (w.refusal) {
        case LobbyRefusal::unknownCode: return filled(tr("die Lobby kennt den Einladungscode %s nicht"), {code});
        case LobbyRefusal::expired: return filled(tr("der Einladungscode %s ist abgelaufen"), {code});
        case LobbyRefusal::hostLeft: return filled(tr("der Gastgeber des Einladungscodes %s ist gegangen"), {code});
        case LobbyRefusal::lobbyFull:
        case LobbyRefusal::relayFull: return filled(tr("die Lobby %s ist voll (in %s s wieder versuchen)"), {lobby, wait});
        case LobbyRefusal::rateLimited:
            return filled(tr("die Lobby %s nimmt gerade nichts an (in %s s wieder versuchen)"), {lobby, wait});
        case LobbyRefusal::busy: return tr("der Gastgeber hat schon einen Mitspieler");
        case LobbyRefusal::relayLimit: return tr("die Lobby hat die Weiterleitung beendet");
        case LobbyRefusal::otherVersion:
            return filled(tr("die Lobby %s spricht Protokollversion %s, dieses Spiel %s"),
                          {lobby, wait, std::to_string(lobbyProtocolVersion)});
    }
    return {};
}

// A line of the menu: its first letter capitalised, in code page 437.
std::string menuLine(std::string text) {
    // Only ASCII letters are raised, and before the conversion to code page 437: "die Lobby"
    // becomes "Die Lobby", while a name starting with any other byte stays as it is.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return cp437(text);
}

}  // namespace

// The name is resolved before `at` is touched, so a failure leaves the lobby unused. The host must
// be listening already, since `netSession.port` goes into the registration.
bool hostAtLobby(const std::string& lobby, std::string& error) {
    LobbyEndpoint where{};
    std::string bad;
    if (!lobbyPathResolve(lobby, where, bad)) {
        error = filled(tr("die Lobby %s ist nicht zu finden"), {lobby});
        return false;
    }
    at.on = true;
    at.name = lobby;
    lobbyPathAttach();
    std::vector<LobbyDatagram> out;
    lobbyHostBegin(at.walk, where, newKey(), lobbyPathOwnAddresses(), netSession.port, nowMillis(), out);
    lobbyPathSend(out);
    return true;
}

void lobbyHostOpenPort(uint16_t port) { at.walk.openPort = port; }

// Blocks until the walk is ready, has failed or the time is up. It returns only on success, and
// `at.on` stays set, so serveLobby goes on serving the guest's walk during the game.
void meetAtLobby(const std::string& lobby, const std::string& codeText, std::string& host, uint16_t& port,
                 uint32_t& check) {
    uint32_t code = 0;
    if (!parseInviteCode(codeText, code))
        meetingFailed(filled(tr("%s ist kein Einladungscode: sechs Zeichen aus 2 bis 9 und A bis Z ohne I, L, O"),
                             {shownInMessage(codeText.c_str())}), 2);
    LobbyEndpoint where{};
    std::string bad;
    if (!lobbyPathResolve(lobby, where, bad)) meetingFailed(filled(tr("die Lobby %s ist nicht zu finden"), {lobby}), 1);
    std::string error;
    // The link is opened before the lobby's path is attached to it; the loop below polls the same
    // link's descriptor.
    if (!netLinkOpen(error)) meetingFailed(error, 1);
    lobbyPathAttach();
    at.on = true;
    at.name = lobby;
    std::vector<LobbyDatagram> out;
    const double began = nowMillis();
    lobbyGuestBegin(at.walk, where, code, newKey(), lobbyPathOwnAddresses(), lobbyPathLocalPort(), began, out);
    lobbyPathSend(out);
    while (at.walk.stage != LobbyStage::ready && at.walk.stage != LobbyStage::failed &&
           nowMillis() - began < meetMostMillis) {
        pollfd fd{netLinkFd(), POLLIN, 0};
        // Rounded up: a remaining 0.4 ms would otherwise become a wait of 0, and the loop would
        // spin until the walk is due.
        poll(&fd, 1, int(std::ceil(lobbyWalkWithinMillis(at.walk, nowMillis()))));
        lobbyPathPump();
        serveWalk(nowMillis());
    }
    // Without a refusal the lobby gave no reason, whether the walk failed or the time ran out, so
    // this line stands for both.
    if (at.walk.stage != LobbyStage::ready && !at.walk.refused)
        meetingFailed(filled(tr("die Lobby %s antwortet nicht"), {lobby}), 1);
    if (at.walk.stage != LobbyStage::ready) {
        const LobbyRefusal why = at.walk.refusal;
        // These refusals concern the code or its host and end with status 2; a full or limited
        // lobby, or another version, gives 1.
        const bool wrongCode = why == LobbyRefusal::unknownCode || why == LobbyRefusal::expired ||
                               why == LobbyRefusal::hostLeft || why == LobbyRefusal::busy;
        meetingFailed(refusalText(at.walk, lobby), wrongCode ? 2 : 1);
    }
    host = lobbyPathAddressText(at.walk.connectTo.address);
    port = at.walk.connectTo.port;
    check = inviteCheckValue(code);
}

void serveLobby() {
    if (!at.on) return;
    serveWalk(nowMillis());
    if (at.walk.host) {
        // Set anew on every serve, so the session's check value follows the walk's current code.
        if (at.walk.registered) netSession.inviteCheck = inviteCheckValue(at.walk.code);
        if (netJoined(netSession)) lobbyHostGuestIn(at.walk);
        // A relayed guest comes from the lobby's address: the menu names its own, as the lobby saw it.
        const std::string lobbyAddress = lobbyPathAddressText(at.walk.lobby.address);
        // Once the address is replaced it normally differs from the lobby's, so this does not run
        // again for the same guest; `relayedGuest` remembers the way instead.
        if (netJoined(netSession) && at.walk.matched && at.walk.match.path == LobbyPath::relay &&
            netSession.guestAddress == lobbyAddress) {
            netSession.guestAddress = lobbyPathAddressText(at.walk.match.peer.address);
            at.relayedGuest = true;
        }
        // Cleared when the pairing ends, so that a later guest who joins directly is not shown as
        // relayed.
        if (!netSession.paired) at.relayedGuest = false;
    } else if (at.walk.refused && at.walk.refusal == LobbyRefusal::relayLimit && !at.relayEndTold) {
        // The refusal stays set in the walk, so without this mark the line would be printed on
        // every serve.
        at.relayEndTold = true;
        std::fprintf(stderr, "quirlzug: %s\n", refusalText(at.walk, at.name).c_str());
    }
}

// Rounded up for the same reason as in meetAtLobby: a fraction of a millisecond must not become a
// wait of 0.
int lobbyServeWithinMillis() {
    if (!at.on) return -1;
    return int(std::ceil(lobbyWalkWithinMillis(at.walk, nowMillis())));
}

std::string lobbyMenuNote() {
    const LobbyWalk& w = at.walk;
    if (!at.on || !w.host) return {};
    const bool relayEnded = w.refused && w.refusal == LobbyRefusal::relayLimit;
    // With a guest in the game the code is of no more use, so only the end of the relay is still
    // worth a line.
    if (netJoined(netSession)) return relayEnded ? menuLine(refusalText(w, at.name)) : std::string();
    std::string note;
    if (w.registered) {
        const std::string code = formatInviteCode(w.code);
        static const std::string command = commandName();
        note = filled(screenText("Einladungscode %s: %s --join %s --lobby %s").c_str(), {code, command, code, at.name});
        // A command too long for the line (a build folder's path) keeps the
        // join and the lobby whole on a line of their own.
        const size_t join = note.find(" --join ");
        // Replaces just the space before "--join" with a line break and two spaces of indent; the
        // rest of the command stays unchanged.
        if (note.size() > size_t(textColumns) && join != std::string::npos) note.replace(join, 1, "\n  ");
        if (w.silent) note.append("\n").append(filled(screenText("Die Lobby %s antwortet gerade nicht").c_str(), {at.name}));
    } else if (w.refused) {
        note = menuLine(refusalText(w, at.name));
    } else if (w.silent) {
        note = filled(screenText("Die Lobby %s antwortet nicht (neuer Versuch alle 10 s)").c_str(), {at.name});
    } else {
        note = filled(screenText("Lobby %s: der Einladungscode kommt ...").c_str(), {at.name});
    }
    // Only for a registered host: without a registration the refusal branch above has already made
    // this line the note, and it would appear twice.
    if (relayEnded && w.registered) note = menuLine(refusalText(w, at.name)).append("\n").append(note);
    return note;
}

bool guestCameThroughLobby() { return at.on && at.walk.host && at.relayedGuest && netSession.paired; }

// Only the host has a code to give up. Clearing `on` makes a second call harmless and stops
// serveLobby from serving the ended walk.
void leaveLobby() {
    if (!at.on || !at.walk.host) return;
    std::vector<LobbyDatagram> out;
    lobbyHostEnd(at.walk, out);
    lobbyPathSend(out);
    at.on = false;
}
