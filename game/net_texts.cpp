// Network play's words, each where the session's event or state calls for it.
#include "game/net_texts.h"

#include "game/invocation.h"
#include "platform/cp437.h"
#include "platform/text_screen.h"
#include "platform/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "state/settings.h"

namespace {

// Both results are still marked German text; netJoinFailedText puts them through tr before they go
// into its sentence.
const char* fontName(NetFont font) { return font == NetFont::stroked ? textId("der Strichschrift") : textId("der eingebauten Schrift"); }

// What happened last, as the host's menu or the guest's window says it.
std::string outcomeText(const NetSession& s) {
    const bool host = s.role == NetRole::host;
    switch (s.latest.kind) {
        // On the host an empty text makes netHostNoteText fall back to the plain join line; the
        // guest says that it waits.
        case NetEventKind::joined: return host ? "" : screenText("Warte auf den Gastgeber ...");
        case NetEventKind::otherFont:
            // The event's font is the refused player's: if that is the stroked one, the font file
            // is missing on this machine, otherwise on theirs.
            return s.latest.font == NetFont::stroked ? screenText("Mitspieler abgewiesen: Schriftdatei fehlt hier")
                                                     : screenText("Mitspieler abgewiesen: Schriftdatei fehlt dort");
        case NetEventKind::wrongCodes:
            // Here latest.pass holds the number of wrong codes, not a pass of the race. It picks
            // the singular or plural form and then fills it: 3 gives "3 falsche Codes von ...".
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
        // Empty means nothing to report, and netHostNoteText tests for it. Events of a failed
        // join, such as noAnswer, also end here, as netJoinFailedText words those.
        default: return "";
    }
}

// A name as a line of the menu shows it beside the rest: a long one cut, with ".." at its end.
std::string shortName(const std::string& name) {
    // Counted in bytes, which are characters in code page 437, so a cut cannot split one. A name
    // of 30 keeps its first 22 and gets "..", 24 in all.
    constexpr size_t longest = 24;
    return name.size() <= longest ? name : name.substr(0, longest - 2) + "..";
}

// Whom the guest waits for: the host's player, or the host while no race
// has brought its player's name yet.
std::string hostsPlayer() {
    return gameSettings.playerName[1].empty() ? screenText("den Gastgeber") : gameSettings.playerName[1];
}

}  // namespace

std::string netWaitText(const std::string& name, double leftMillis) {
    std::string text = filled(screenText("Warte auf %s ...").c_str(), {name});
    // A negative time leaves the seconds out. Otherwise they are rounded up, so 4200 ms reads "5
    // s" and "0 s" appears only once nothing is left.
    if (leftMillis >= 0)
        text += filled(screenText(" noch %s s").c_str(), {std::to_string(int(std::ceil(leftMillis / 1000)))});
    return text;
}

std::string netJoinLineText(const std::string& command, const std::string& where, const std::string& code) {
    std::string line = filled(screenText("Mitspielen: %s --join %s --code %s").c_str(), {command, where, code});
    // A command too long for the note's line (a build folder's path) keeps
    // the join and the code whole on a line of their own.
    const size_t join = line.find(" --join ");
    // Only the blank in front of --join is replaced, by a line break and two blanks, so the
    // command ends the first line. A line of exactly noteColumns characters stays whole.
    if (line.size() > size_t(noteColumns) && join != std::string::npos) line.replace(join, 1, "\n  ");
    return line;
}

std::string netHostNoteText(const NetSession& s, const std::vector<std::string>& addresses, double shownRoundTrip,
                            double delayMillis, NetGuestPath path) {
    if (s.role != NetRole::host) return {};
    std::string note;
    // A wait of 0 or more means that the guest is silent but its place is still held. This has to
    // be asked before the plain paired case, which would report the guest as present.
    if (s.paired && netWaitLeftMillis(s) >= 0) {
        note = filled(screenText("Mitspieler %s: %s").c_str(),
                      {s.guestAddress, netWaitText(shortName(s.guestName), netWaitLeftMillis(s))});
    } else if (s.paired) {
        note = filled(screenText("Mitspieler %s ist dabei als %s").c_str(), {s.guestAddress, shortName(s.guestName)});
        note.append(" (").append(netGuestPathText(path)).append(")");
        // Marks where the figures will begin, just behind the closing parenthesis. If the note
        // gets too long, the ", " at this place becomes a line break. Without a round trip nothing
        // stands here, the comparison fails and the note stays on one line.
        const size_t figuresAt = note.size();
        if (shownRoundTrip >= 0)
            note += filled(screenText(", Ping %s ms, Eingabeverzögerung %s ms").c_str(),
                           {std::to_string(int(std::lround(shownRoundTrip))), std::to_string(int(std::lround(delayMillis)))});
        // Too long for the note's line: the figures go on a line of their own.
        if (note.size() > size_t(noteColumns) && note.compare(figuresAt, 2, ", ") == 0)
            note.replace(figuresAt, 2, "\n  ");
    } else {
        // While no guest is paired, the caller must pass at least one address; front() of an empty
        // vector is undefined.
        std::string where = addresses.front();
        // An address that already has a colon is taken to carry its own port and stays as it is;
        // "rechner" with port 47360 becomes "rechner:47360".
        if (where.find(':') == std::string::npos) where += ':' + std::to_string(s.port);
        const std::string code = std::to_string(s.code);
        const std::string event = outcomeText(s);
        // The command as the user types it: "quirlzug" once installed, the
        // path it was started by from a build folder.
        static const std::string command = commandName();
        // After an event the note gives only the address and the code, not the whole command,
        // which leaves room for the event.
        note = event.empty() ? netJoinLineText(command, where, code)
                             : filled(screenText("%s. %s, Code %s").c_str(), {event, where, code});
        for (size_t i = 1; i < addresses.size(); ++i) {
            // The second address opens a new line with its lead-in; later ones follow it after
            // commas.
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
        // The direct way leaves the switch for the return below, which also gives a value outside
        // the enum a text.
        case NetGuestPath::direct: break;
    }
    return screenText("direkt");
}

std::string netGuestNoticeText(const NetSession& s) {
    // Joining is asked first, so that while the guest knocks, an older event does not show as if
    // it were news.
    if (s.joining) return screenText("Warte auf den Gastgeber ...");
    if (s.paired && netWaitLeftMillis(s) >= 0) return netWaitText(hostsPlayer(), netWaitLeftMillis(s));
    return outcomeText(s);
}

std::string netGuestStatusText(const NetSession& s, double roundTrip) {
    const std::string host = s.hostAddress + ":" + std::to_string(s.hostPort);
    // Read once for all branches, so the test and the seconds shown come from the same moment.
    const double left = netWaitLeftMillis(s);
    std::string line;
    if (s.joining) {
        line = filled(screenText("Klopfe bei %s an ...").c_str(), {host});
    } else if (s.paired && s.rejoining) {
        // Knocking again goes before the plain wait: both can hold at once, and this line tells
        // more while still adding the seconds.
        line = filled(screenText("Verbindung zu %s unterbrochen, klopfe wieder an ...").c_str(), {host});
        if (left >= 0) line += filled(screenText(" noch %s s").c_str(), {std::to_string(int(std::ceil(left / 1000)))});
    } else if (s.paired && left >= 0) {
        line = host + ": " + netWaitText(hostsPlayer(), left);
    } else if (s.paired) {
        line = filled(screenText("Verbunden mit %s").c_str(), {host});
        if (roundTrip >= 0) line += filled(screenText(", Ping %s ms").c_str(), {std::to_string(int(std::lround(roundTrip)))});
        line += ". " + (s.inLockstep ? screenText("Im Rennen") : screenText("Warte auf den Gastgeber ..."));
    } else {
        line = outcomeText(s);
    }
    std::string utf8;
    // The line is put together in code page 437 and converted once, here at the end; a piece
    // already in UTF-8 would be converted twice. The cast matters where char is signed, as codes
    // from 128 up would otherwise be negative.
    for (const char ch : line) appendGlyphUtf8(utf8, uint8_t(ch));
    return utf8;
}

const char* const netGuestAgainText = textId("Enter: wieder auf den Gastgeber warten, Esc: Ende");

std::string netJoinFailedText(const NetEvent& e, const std::string& host, uint16_t port, NetFont here) {
    const std::string portText = std::to_string(port);
    // These two kinds are settled before the switch because no host has answered, so there is no
    // refusal to read.
    if (e.kind == NetEventKind::noConnection)
        return filled(tr("quirlzug: keine Verbindung zu %s Port %s\n"), {host, portText});
    if (e.kind == NetEventKind::noAnswer)
        return filled(tr("quirlzug: keine Antwort von %s Port %s (läuft dort quirlzug --host, und erreicht "
                         "UDP-Port %s den Rechner?)\n"),
                      {host, portText, portText});
    switch (e.refusal.why) {
        case NetRefusal::wrongCode: return tr("quirlzug: der Gastgeber hat den Beitrittscode abgelehnt\n");
        case NetRefusal::busy: return tr("quirlzug: der Gastgeber hat schon einen Mitspieler\n");
        case NetRefusal::otherVersion:
            return filled(tr("quirlzug: der Gastgeber spricht Netzwerkprotokoll Version %s, dieses Spiel Version %s\n"),
                          {std::to_string(e.refusal.protocol), std::to_string(netProtocolVersion)});
        // Leaves the switch for the return at the end, which needs both fonts: the one in the
        // host's refusal and the one used here.
        case NetRefusal::otherFont: break;
        case NetRefusal::brokenHello: return tr("quirlzug: der Gastgeber hat dieses Spiel nicht verstanden\n");
        case NetRefusal::unknownGuest: return tr("quirlzug: der Gastgeber hat das Spiel beendet\n");
    }
    return filled(tr("quirlzug: der Gastgeber zeichnet mit %s, dieser Rechner mit %s: beide brauchen dieselbe "
                     "(die Strichschrift ist Debians hershey-fonts-data)\n"),
                  {tr(fontName(e.refusal.font)), tr(fontName(here))});
}

const char* const netCodeMalformedText = textId("quirlzug: der Beitrittscode sind die sechs Ziffern aus dem Menü des Gastgebers\n");
const char* const netCodeNeedsTerminalText =
    textId("quirlzug: --join braucht --code CODE, wenn kein Terminal da ist, auf dem gefragt werden kann\n");
const char* const netCodePromptText = textId("Code: ");
