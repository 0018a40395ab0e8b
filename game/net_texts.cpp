// Network play's words, each where the session's event or state calls for it.
#include "game/net_texts.h"

#include "game/invocation.h"
#include "platform/text_screen.h"
#include "platform/texts.h"

#include <cmath>
#include <cstdio>

#include "state/settings.h"

namespace {

const char* fontName(NetFont font) { return font == NetFont::stroked ? "the stroked font" : "the built-in font"; }

// What happened last, as the host's menu or the guest's window says it.
std::string outcomeText(const NetSession& s) {
    const bool host = s.role == NetRole::host;
    switch (s.latest.kind) {
        case NetEventKind::joined: return host ? "" : screenText("Warte auf den Gastgeber ...");
        case NetEventKind::otherFont:
            return s.latest.font == NetFont::stroked ? screenText("Mitspieler abgewiesen: Schriftdatei fehlt hier")
                                                     : screenText("Mitspieler abgewiesen: Schriftdatei fehlt dort");
        case NetEventKind::wrongCodes:
            return cp437(filled(trCount("%s falscher Code von %s", "%s falsche Codes von %s", s.latest.pass),
                                {std::to_string(s.latest.pass), s.latest.address}));
        case NetEventKind::otherLeft:
            return screenText(host ? "Der Mitspieler ist gegangen" : "Der Gastgeber hat das Spiel beendet");
        case NetEventKind::otherLost:
            return screenText(host ? "Verbindung zum Mitspieler verloren" : "Verbindung zum Gastgeber verloren");
        case NetEventKind::otherBroke:
            return screenText(host ? "Protokollfehler des Mitspielers" : "Protokollfehler des Gastgebers");
        case NetEventKind::outOfStep:
            return filled(screenText("Nicht mehr im Gleichschritt (Durchgang %s)").c_str(), {std::to_string(s.latest.pass)});
        case NetEventKind::endsDiffer: return screenText("Nicht mehr im Gleichschritt (Rennende)");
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
    std::string text = filled(screenText("Warte auf %s ...").c_str(), {name});
    if (leftMillis >= 0)
        text += filled(screenText(" noch %s s").c_str(), {std::to_string(int(std::ceil(leftMillis / 1000)))});
    return text;
}

std::string netHostNoteText(const NetSession& s, const std::vector<std::string>& addresses, double shownRoundTrip,
                            double delayMillis, NetGuestPath path) {
    if (s.role != NetRole::host) return {};
    std::string note;
    if (s.paired && netWaitLeftMillis(s) >= 0) {
        note = filled(screenText("Mitspieler %s: %s").c_str(),
                      {s.guestAddress, netWaitText(gameSettings.playerName[2], netWaitLeftMillis(s))});
    } else if (s.paired) {
        note = filled(screenText("Mitspieler %s ist dabei").c_str(), {s.guestAddress});
        note.append(" (").append(netGuestPathText(path)).append(")");
        if (shownRoundTrip >= 0)
            note += filled(screenText(", Ping %s ms, Eingabeverzögerung %s ms").c_str(),
                           {std::to_string(int(std::lround(shownRoundTrip))), std::to_string(int(std::lround(delayMillis)))});
    } else {
        const std::string where = addresses.front() + ":" + std::to_string(s.port);
        const std::string code = std::to_string(s.code);
        const std::string event = outcomeText(s);
        // The command as the user types it: "quirlzug" once installed, the
        // path it was started by from a build folder.
        static const std::string command = commandName();
        note = event.empty() ? filled(screenText("Mitspielen: %s --join %s --code %s").c_str(), {command, where, code})
                             : filled(screenText("%s. %s, Code %s").c_str(), {event, where, code});
        // A command too long for the line (a build folder's path) keeps the
        // join and the code whole on a line of their own.
        const size_t join = note.find(" --join ");
        if (note.size() > size_t(textColumns) && join != std::string::npos) note.replace(join, 1, "\n  ");
        for (size_t i = 1; i < addresses.size(); ++i) {
            note += i == 1 ? "\n" : ", ";
            note += i == 1 ? filled(screenText("Auch unter %s").c_str(), {addresses[i]}) : addresses[i];
        }
    }
    return note;
}

std::string netGuestPathText(NetGuestPath path) {
    switch (path) {
        case NetGuestPath::router: return screenText("durch den Router");
        case NetGuestPath::lobby: return screenText("über die Lobby");
        case NetGuestPath::direct: break;
    }
    return screenText("direkt");
}

std::string netGuestNoticeText(const NetSession& s) {
    if (s.joining) return screenText("Warte auf den Gastgeber ...");
    if (s.paired && netWaitLeftMillis(s) >= 0) return netWaitText(gameSettings.playerName[1], netWaitLeftMillis(s));
    return outcomeText(s);
}

const char* const netGuestAgainText = textId("Enter: wieder auf den Gastgeber warten, Esc: Ende");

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
const char* const netCodePromptText = textId("Code: ");
