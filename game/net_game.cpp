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
};

NetGame shown{};

uint32_t fingerprintNow() { return surfaceHash(); }

// Which way the host's guest came, for the menu's word.
NetGuestPath guestPath() { return guestCameThroughLobby() ? NetGuestPath::lobby : NetGuestPath::direct; }

NetSetup gameSetup() {
    return {enetTransport, loadStrokeFont() ? NetFont::stroked : NetFont::builtin, racePassesPerSecond, 1000.0 / 60.0,
            10000, fingerprintNow};
}

uint32_t readCode(const std::string& text) {
    if (text.size() < 6 || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        std::fputs(netCodeMalformedText, stderr);
        std::exit(2);
    }
    return uint32_t(std::stoul(text));
}

// The code typed on the terminal, without echo.
std::string askCode() {
    if (isatty(STDIN_FILENO) == 0) {
        std::fputs(netCodeNeedsTerminalText, stderr);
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

}  // namespace

bool hostNetworkGame(uint16_t port, std::string& error) {
    if (!netHostStart(netSession, gameSetup(), port, error)) return false;
    shown.addresses = netOwnAddresses();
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
        NetEvent e{};
        while (netTakeEvent(netSession, e)) {
            if (e.kind == NetEventKind::joined) return;
            if (e.kind != NetEventKind::refused && e.kind != NetEventKind::noConnection &&
                e.kind != NetEventKind::noAnswer)
                continue;
            std::fputs(netJoinFailedText(e, host, port, netSession.setup.font).c_str(), stderr);
            if (e.kind != NetEventKind::refused) std::exit(1);
            netClose(netSession);
            std::exit(2);
        }
    }
}

void serveNetworkGame(void (*follow)(NetEventKind)) {
    if (netRole(netSession) == NetRole::none) return;
    const std::string noteBefore = networkMenuNote();
    netServe(netSession);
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
    if (networkMenuNote() != noteBefore) {
        renewBackendNote();
        terminalShowText();
    }
    if (bell) terminalBell();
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
    const std::string lobby = lobbyMenuNote();
    const std::string note = netHostNoteText(netSession, shown.addresses, shown.shownRoundTrip, delay, guestPath());
    if (lobby.empty() || note.empty()) return note + lobby;
    return std::string(note).append("\n").append(lobby);
}

std::string networkGuestNotice() { return netGuestNoticeText(netSession); }

std::string networkWaitNotice() { return netWaitText(otherPlayerName(), netWaitLeftMillis(netSession)); }

bool networkConnectionEnded() {
    const NetEventKind kind = netSession.latest.kind;
    return kind == NetEventKind::otherLost || kind == NetEventKind::otherLeft || kind == NetEventKind::otherBroke;
}

std::string otherPlayerName() {
    return gameSettings.playerName[netRole(netSession) == NetRole::host ? 2 : 1];
}
