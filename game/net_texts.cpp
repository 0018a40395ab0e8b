// Network play's words, each where the session's event or state calls for it.
#include "game/net_texts.h"

#include <cmath>
#include <cstdio>

#include "state/settings.h"

namespace {

const char* fontName(NetFont font) { return font == NetFont::stroked ? "the stroked font" : "the built-in font"; }

// What happened last, as the host's menu or the guest's window says it.
std::string outcomeText(const NetSession& s) {
    const bool host = s.role == NetRole::host;
    switch (s.latest.kind) {
        case NetEventKind::joined: return host ? "" : "Warte auf den Gastgeber ...";
        case NetEventKind::otherFont:
            return std::string("Mitspieler abgewiesen: Schriftdatei fehlt ") +
                   (s.latest.font == NetFont::stroked ? "hier" : "dort");
        case NetEventKind::otherLeft: return host ? "Der Mitspieler ist gegangen" : "Der Gastgeber hat das Spiel beendet";
        case NetEventKind::otherLost: return host ? "Verbindung zum Mitspieler verloren" : "Verbindung zum Gastgeber verloren";
        case NetEventKind::otherBroke: return host ? "Protokollfehler des Mitspielers" : "Protokollfehler des Gastgebers";
        case NetEventKind::outOfStep: return "Nicht mehr im Gleichschritt (Durchgang " + std::to_string(s.latest.pass) + ")";
        case NetEventKind::endsDiffer: return "Nicht mehr im Gleichschritt (Rennende)";
        default: return "";
    }
}

template <typename... Values>
std::string formatted(const char* format, Values... values) {
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

}  // namespace

std::string netWaitText(const std::string& name, double leftMillis) {
    std::string text = "Warte auf " + name + " ...";
    if (leftMillis >= 0) text += " noch " + std::to_string(int(std::ceil(leftMillis / 1000))) + " s";
    return text;
}

std::string netHostNoteText(const NetSession& s, const std::string& address, double shownRoundTrip,
                            double delayMillis) {
    if (s.role != NetRole::host) return {};
    std::string note;
    if (s.paired && netWaitLeftMillis(s) >= 0) {
        note = "Mitspieler " + s.guestAddress + ": " + netWaitText(gameSettings.playerName[2], netWaitLeftMillis(s));
    } else if (s.paired) {
        note = "Mitspieler " + s.guestAddress + " ist dabei";
        if (shownRoundTrip >= 0)
            note += ", Ping " + std::to_string(int(std::lround(shownRoundTrip))) + " ms, Eingabeverz\x94gerung " +
                    std::to_string(int(std::lround(delayMillis))) + " ms";
    } else {
        const std::string where = address + ":" + std::to_string(s.port);
        const std::string code = std::to_string(s.code);
        const std::string event = outcomeText(s);
        note = event.empty() ? "Mitspielen: quirlzug --join " + where + " --code " + code
                             : event + ". " + where + ", Code " + code;
    }
    return note;
}

std::string netGuestNoticeText(const NetSession& s) {
    if (s.joining) return "Warte auf den Gastgeber ...";
    if (s.paired && netWaitLeftMillis(s) >= 0) return netWaitText(gameSettings.playerName[1], netWaitLeftMillis(s));
    return outcomeText(s);
}

const char* const netGuestAgainText = "Enter: wieder auf den Gastgeber warten, Esc: Ende";

std::string netJoinFailedText(const NetEvent& e, const std::string& host, uint16_t port, NetFont here) {
    if (e.kind == NetEventKind::noConnection) return formatted("quirlzug: no connection to %s port %u\n", host.c_str(), unsigned(port));
    if (e.kind == NetEventKind::noAnswer)
        return formatted(
            "quirlzug: no answer from %s port %u (does it run quirlzug --host, and does UDP port %u reach it?)\n",
            host.c_str(), unsigned(port), unsigned(port));
    switch (e.refusal.why) {
        case NetRefusal::wrongCode: return "quirlzug: the host refused the join code\n";
        case NetRefusal::busy: return "quirlzug: the host has a guest already\n";
        case NetRefusal::otherVersion:
            return formatted("quirlzug: the host speaks network protocol version %u, this game version %u\n",
                             unsigned(e.refusal.protocol), unsigned(netProtocolVersion));
        case NetRefusal::otherFont: break;
        case NetRefusal::brokenHello: return "quirlzug: the host did not understand this game\n";
        case NetRefusal::unknownGuest: return "quirlzug: the host has ended the game\n";
    }
    return std::string("quirlzug: the host draws with ") + fontName(e.refusal.font) + ", this machine with " +
           fontName(here) + ": both need the same (the stroked font is Debian's hershey-fonts-data)\n";
}

const char* const netCodeMalformedText = "quirlzug: the join code is the six digits the host's menu shows\n";
const char* const netCodeNeedsTerminalText = "quirlzug: --join needs --code CODE when there is no terminal to ask on\n";
const char* const netCodePromptText = "Code: ";
