// The game's side of network play: the session set up with what the game
// knows (its pace, its font, the surface's fingerprint, the score), its
// outcomes turned into exit statuses and messages, its news into the menu's
// note and the bell.
#include "game/net_game.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/clock.h"
#include "game/host_reach.h"
#include "game/lobby_game.h"
#include "game/net_texts.h"
#include "game/options.h"
#include "game/race_pacer.h"
#include "scores/scores.h"
#include "terminal/terminal.h"
#include "net/enet_transport.h"
#include "net/own_address.h"
#include "platform/texts.h"
#include "platform/console.h"
#include "platform/stroke_font.h"
#include "replay/surface_hash.h"
#include "state/settings.h"

NetSession netSession{};

namespace {

struct NetGame {
    std::vector<std::string> addresses;  // the addresses a friend joins at
    double shownRoundTrip = -1;      // the round trip the note shows, renewed once a second
    double roundTripShownAt = -1e9;  // when it was taken
    std::string menuNote;            // the host's note below the menu, as last shown
    int statusLine = -1;             // the guest keeps a status line on its terminal (-1: not yet asked)
    std::string statusShown;         // what that line shows
};

NetGame shown{};

// Player 2's name in the host's races with the guest.
struct GuestNaming {
    bool named;             // the host: the race now calls player 2 by the guest's name
    std::string ownName;    // the host's own name for player 2 meanwhile
};

GuestNaming naming{};

uint32_t fingerprintNow() { return surfaceHash(); }

// Which way the host's guest came, for the menu's word.
NetGuestPath guestPath() {
    if (guestCameThroughLobby()) return NetGuestPath::lobby;
    return cameThroughRouter(netSession.guestAddress) ? NetGuestPath::router : NetGuestPath::direct;
}

// The port the router forwards to this host from outside, 0 while none.
uint16_t publicPort() {
    const std::string address = hostPublicAddress();
    const size_t colon = address.rfind(':');
    return colon == std::string::npos ? 0 : uint16_t(std::stoul(address.substr(colon + 1)));
}

NetSetup gameSetup() {
    return {enetTransport, loadStrokeFont() ? NetFont::stroked : NetFont::builtin, racePassesPerSecond, 1000.0 / 60.0,
            10000, fingerprintNow};
}

uint32_t readCode(const std::string& text) {
    if (text.size() < 6 || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        std::fputs(tr(netCodeMalformedText), stderr);
        std::exit(2);
    }
    return uint32_t(std::stoul(text));
}

// The code typed on the terminal, without echo.
std::string askCode() {
    if (isatty(STDIN_FILENO) == 0) {
        std::fputs(tr(netCodeNeedsTerminalText), stderr);
        std::exit(2);
    }
    termios before{};
    const bool quiet = tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::fputs(tr(netCodePromptText), stderr);
    std::string line;
    std::getline(std::cin, line);
    if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    std::fputs("\n", stderr);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

void appendStats(const NetRaceFigures& f) {
    const char* file = std::getenv("QUIRLZUG_NET_STATS");
    if (file == nullptr || file[0] == '\0') return;
    if (FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "race %u passes %u millis %.0f stalled %.0f sent %llu received %llu delay %u\n",
                     unsigned(f.race), unsigned(f.passes), f.millis, f.stalledMillis,
                     static_cast<unsigned long long>(f.bytesSent), static_cast<unsigned long long>(f.bytesReceived),
                     unsigned(f.inputDelay));
        std::fclose(out);
    }
}

// The guest started from a terminal: its one status line there, renewed as
// it changes (the round trip once a second). Called in every wait.
void showGuestStatus() {
    if (shown.statusLine < 0) shown.statusLine = terminalHasStatusLine() ? 1 : 0;
    if (shown.statusLine == 0 || netRole(netSession) == NetRole::host) return;
    const double now = nowMillis();
    if (netJoined(netSession) && now - shown.roundTripShownAt >= 1000) {
        shown.roundTripShownAt = now;
        shown.shownRoundTrip = netRoundTrip(netSession);
    }
    const std::string line = netGuestStatusText(netSession, netJoined(netSession) ? shown.shownRoundTrip : -1);
    if (line == shown.statusShown) return;
    shown.statusShown = line;
    terminalStatusLine(line);
}

}  // namespace

bool hostNetworkGame(uint16_t port, std::string& error) {
    if (!netHostStart(netSession, gameSetup(), port, error)) return false;
    shown.addresses = netOwnAddresses();
    startHostReach(port, !gameOptions.noPortMapping);
    return true;
}

void joinNetworkGame(const std::string& joinText, uint16_t joinPort, const std::string& codeText) {
    // By an invite code the lobby says where the host is; its check value is the join code.
    std::string host = joinText;
    uint16_t port = joinPort;
    uint32_t code = 0;
    if (gameOptions.joinByCode) meetAtLobby(gameOptions.lobby, joinText, host, port, code);
    else code = readCode(codeText.empty() ? askCode() : codeText);
    std::string error;
    if (!netJoinStart(netSession, gameSetup(), host, port, code, error)) {
        std::fprintf(stderr, "quirlzug: %s\n", error.c_str());
        std::exit(1);
    }
    for (;;) {
        pollfd fd{netFd(netSession), POLLIN, 0};
        poll(&fd, 1, netLinkServiceMillis);
        netServe(netSession);
        showGuestStatus();
        NetEvent e{};
        while (netTakeEvent(netSession, e)) {
            if (e.kind == NetEventKind::joined) return;
            if (e.kind != NetEventKind::refused && e.kind != NetEventKind::noConnection &&
                e.kind != NetEventKind::noAnswer)
                continue;
            terminalWriteExitNote();  // the status line ends first
            std::fputs(netJoinFailedText(e, host, port, netSession.setup.font).c_str(), stderr);
            // Closed, so that a host that answers after all forgets this guest.
            netClose(netSession);
            std::exit(e.kind == NetEventKind::refused ? 2 : 1);
        }
    }
}

void serveNetworkGame(void (*follow)(NetEventKind)) {
    if (netRole(netSession) == NetRole::none) return;
    netServe(netSession);
    if (netRole(netSession) == NetRole::host) {
        serveHostReach(netJoined(netSession));
        lobbyHostOpenPort(publicPort());
    }
    serveLobby();
    bool bell = false;
    for (NetEvent e{}; netTakeEvent(netSession, e);) {
        switch (e.kind) {
            case NetEventKind::guestJoined: shown.shownRoundTrip = -1; break;
            case NetEventKind::otherLeft:
            case NetEventKind::otherLost:
            case NetEventKind::otherBroke:
            case NetEventKind::outOfStep:
            case NetEventKind::endsDiffer: bell = true; break;
            case NetEventKind::hold:
            case NetEventKind::goOn:
            case NetEventKind::cutStart:
            case NetEventKind::skipCountdown:
            case NetEventKind::endRace:
            case NetEventKind::nextRace: follow(e.kind); break;
            default: break;
        }
    }
    const double now = nowMillis();
    if (netRole(netSession) == NetRole::host && netJoined(netSession) && now - shown.roundTripShownAt >= 1000) {
        shown.roundTripShownAt = now;
        shown.shownRoundTrip = netRoundTrip(netSession);
    }
    // Against what the menu shows, not what it showed before this call: a
    // break's seconds and the ping change with the time alone.
    if (const std::string note = networkMenuNote(); note != shown.menuNote) {
        shown.menuNote = note;
        renewBackendNote();
        terminalShowText();
    }
    if (bell) terminalBell();
    showGuestStatus();
}

uint64_t networkRaceSeed(uint64_t clockSeed) {
    NetScore score{};
    for (WormIndex i = 1; i <= wormCount; ++i) score.wins[i] = raceScores.wins[i];
    score.firstTo = raceScores.target;
    return netRaceSeed(netSession, clockSeed, score);
}

void endNetworkRace(uint32_t passes, uint32_t picture) {
    NetRaceFigures figures{};
    if (netRaceEnds(netSession, passes, picture, figures)) appendStats(figures);
}

std::string networkMenuNote() {
    const bool joined = netRole(netSession) == NetRole::host && netJoined(netSession) && shown.shownRoundTrip >= 0;
    const double delay = joined ? lockstepDelayMillis(netInputDelay(netSession), racePassesPerSecond) : 0;
    // A friend outside joins at the router's public address, one on the same
    // network at this machine's own.
    std::vector<std::string> addresses = shown.addresses;
    if (!hostPublicAddress().empty()) addresses.insert(addresses.begin(), hostPublicAddress());
    std::string note = netHostNoteText(netSession, addresses, shown.shownRoundTrip, delay, guestPath());
    const std::string reachNote = netJoined(netSession) ? "" : hostReachNote();
    for (const std::string& more : {reachNote, lobbyMenuNote()})
        if (!more.empty()) note += (note.empty() ? "" : "\n") + more;
    return note;
}

std::string networkGuestNotice() { return netGuestNoticeText(netSession); }

std::string networkWaitNotice() { return netWaitText(otherPlayerName(), netWaitLeftMillis(netSession)); }

bool networkConnectionEnded() {
    const NetEventKind kind = netSession.latest.kind;
    return kind == NetEventKind::otherLost || kind == NetEventKind::otherLeft || kind == NetEventKind::otherBroke;
}

std::string otherPlayerName() {
    if (netRole(netSession) == NetRole::host) return netSession.guestName;
    return gameSettings.playerName[1];
}

void nameThisGuest(const std::string& name) { netSession.ownName = name; }

void nameTheGuestsPlayer() {
    if (netRole(netSession) != NetRole::host || !netJoined(netSession)) return;
    if (!naming.named) naming.ownName = gameSettings.playerName[2];
    naming.named = true;
    gameSettings.playerName[2] = netSession.guestName;
}

void ownNamesAgain() {
    if (!naming.named) return;
    gameSettings.playerName[2] = naming.ownName;
    naming.named = false;
}

GameSettings settingsSetHere() {
    GameSettings settings = gameSettings;
    if (naming.named) settings.playerName[2] = naming.ownName;
    return settings;
}
