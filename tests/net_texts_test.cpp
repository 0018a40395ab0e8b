// The host's lines under the menu: where to join, whole on one line however
// long the command is, every address of the host, and the wrong codes counted;
// the joined guest by its address and name, the way it came, the figures
// moved to a line of their own if need be.
// The guest's status line on its terminal, in each state of its session.
#include "game/net_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "net/memory_transport.h"
#include "platform/text_screen.h"
#include "platform/texts.h"
#include "state/settings.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

NetSession hostSession() {
    NetSession s{};
    s.role = NetRole::host;
    s.port = 47360;
    s.code = 482913;
    return s;
}

TEST(HostNote, TheJoinAndTheCodeStayWholeAndEveryAddressIsShown) {
    const NetSession s = hostSession();
    const auto note = lines(netHostNoteText(s, {"192.0.2.20", "198.51.100.7", "203.0.113.9"}, -1, 0));
    ASSERT_GE(note.size(), 2u);
    bool joinLine = false;
    for (const std::string& line : note)
        if (line.find("--join 192.0.2.20:47360 --code 482913") != std::string::npos) joinLine = true;
    EXPECT_TRUE(joinLine) << "the join and the code are split";
    EXPECT_EQ(note[0].rfind("Mitspielen: ", 0), 0u);
    EXPECT_EQ(note.back(), "Auch unter 198.51.100.7, 203.0.113.9");
    // The line breaks only where the command would not fit: never inside the join.
    if (note.size() == 3) {
        EXPECT_GT(note[0].size() + note[1].size(), size_t(noteColumns)) << note[0];
    }
}

// Around the edge of the note's line: the code's last digit must never fall
// into the column the screen leaves empty.
TEST(HostNote, TheJoinLineFitsWhateverTheCommandsLength) {
    for (size_t length = 20; length <= 70; ++length) {
        std::string command(length, 'b');
        command[0] = '/';
        const auto shown = lines(netJoinLineText(command, "10.77.0.1:47360", "385678"));
        for (const std::string& line : shown) {
            if (line.find("--join") == std::string::npos) continue;
            EXPECT_LE(line.size(), size_t(noteColumns)) << "a command of " << length << " signs: " << line;
            EXPECT_NE(line.find("--join 10.77.0.1:47360 --code 385678"), std::string::npos) << line;
        }
    }
}

TEST(HostNote, WrongCodesAreCountedWithTheirAddress) {
    NetSession s = hostSession();
    s.latest = {NetEventKind::wrongCodes, 1, {}, {}, "198.51.100.7"};
    EXPECT_EQ(lines(netHostNoteText(s, {"192.0.2.20"}, -1, 0))[0], "1 falscher Code von 198.51.100.7. 192.0.2.20:47360, Code 482913");
    s.latest.pass = 3;
    EXPECT_EQ(lines(netHostNoteText(s, {"192.0.2.20"}, -1, 0))[0], "3 falsche Codes von 198.51.100.7. 192.0.2.20:47360, Code 482913");
}

TEST(HostNote, ThePublicAddressKeepsItsPortAndTheRouterIsNamedOnAFittingLine) {
    NetSession s = hostSession();
    const auto note = lines(netHostNoteText(s, {"198.51.100.2:40001", "203.0.113.66"}, -1, 0));
    bool joinLine = false;
    for (const std::string& line : note)
        if (line.find("--join 198.51.100.2:40001 --code 482913") != std::string::npos) joinLine = true;
    EXPECT_TRUE(joinLine) << note[0];
    EXPECT_EQ(note.back(), "Auch unter 203.0.113.66");
    s.paired = true;
    s.guest = 0;
    s.guestAddress = "198.51.100.1";
    s.guestName = "Bo";
    s.setup.link.now = [] { return 1000.0; };
    s.lastHeardAt = 1000;
    EXPECT_EQ(netHostNoteText(s, {"203.0.113.66"}, 12, 25, NetGuestPath::router),
              "Mitspieler 198.51.100.1 ist dabei als Bo (durch den Router)\n  Ping 12 ms, Eingabeverz\x94gerung 25 ms");
    EXPECT_EQ(netHostNoteText(s, {"203.0.113.66"}, 12, 25),
              "Mitspieler 198.51.100.1 ist dabei als Bo (direkt)\n  Ping 12 ms, Eingabeverz\x94gerung 25 ms");
}

// The joined guest by its address and name, a long name cut, and the round
// trip and the input delay on a line of their own where they do not fit beside it.
TEST(HostNote, TheJoinedGuestIsNamedAndTheLineFits) {
    memoryNetReset({5, 0, 0, 0, 0, 1});
    NetSession s = hostSession();
    s.setup.link = memoryTransport(0);
    s.paired = true;
    s.guest = 0;  // heard of just now: not waited for
    s.lastHeardAt = s.keysCameAt = memoryNetNow();
    s.guestAddress = "198.51.100.7";
    s.guestName = "\x8Eva";  // Äva, code page 437
    EXPECT_EQ(netHostNoteText(s, {"192.0.2.20"}, 41.4, 50),
              "Mitspieler 198.51.100.7 ist dabei als \x8Eva (direkt)\n  Ping 41 ms, Eingabeverz\x94gerung 50 ms");
    s.guestName = std::string(126, 'W');
    s.guestAddress = "203.0.113.255";
    const auto note = lines(netHostNoteText(s, {"192.0.2.20"}, 1000, 1000));
    ASSERT_EQ(note.size(), 2u);
    EXPECT_EQ(note[0], "Mitspieler 203.0.113.255 ist dabei als " + std::string(22, 'W') + ".. (direkt)");
    EXPECT_EQ(note[1], "  Ping 1000 ms, Eingabeverz\x94gerung 1000 ms");
}

struct GuestState {
    const char* what;
    bool joining, paired, rejoining, inLockstep;
    double quietMillis;  // since the host was last heard of
    const char* hostsName;
    NetEventKind latest;
    const char* line;
};

class GuestStatus : public testing::TestWithParam<GuestState> {};

TEST_P(GuestStatus, SaysWhomItIsJoinedToAndWhatItWaitsFor) {
    const GuestState& c = GetParam();
    memoryNetReset({5, 0, 0, 0, 0, 1});
    const std::string before = gameSettings.playerName[1];
    gameSettings.playerName[1] = c.hostsName;
    NetSession s{};
    s.setup.link = memoryTransport(1);
    s.role = c.joining ? NetRole::none : NetRole::guest;
    s.hostAddress = "192.0.2.20";
    s.hostPort = 47360;
    s.joining = c.joining;
    s.paired = c.paired;
    s.rejoining = c.rejoining;
    s.host = c.rejoining ? -1 : 0;
    s.inLockstep = c.inLockstep;
    s.lastHeardAt = s.setup.link.now() - c.quietMillis;
    s.latest.kind = c.latest;
    EXPECT_EQ(netGuestStatusText(s, 12.4), c.line) << c.what;
    gameSettings.playerName[1] = before;
}

INSTANTIATE_TEST_SUITE_P(
    States, GuestStatus,
    testing::Values(
        GuestState{"knocking", true, false, false, false, 0, "", NetEventKind::none, "Klopfe bei 192.0.2.20:47360 an ..."},
        GuestState{"between races", false, true, false, false, 100, "Anna", NetEventKind::joined,
                   "Verbunden mit 192.0.2.20:47360, Ping 12 ms. Warte auf den Gastgeber ..."},
        GuestState{"racing", false, true, false, true, 100, "Anna", NetEventKind::joined,
                   "Verbunden mit 192.0.2.20:47360, Ping 12 ms. Im Rennen"},
        GuestState{"a break", false, true, false, true, 5000, "Anna", NetEventKind::otherAway,
                   "192.0.2.20:47360: Warte auf Anna ... noch 25 s"},
        GuestState{"a break before the first race", false, true, false, false, 5000, "", NetEventKind::joined,
                   "192.0.2.20:47360: Warte auf den Gastgeber ... noch 25 s"},
        GuestState{"knocking again", false, true, true, true, 10500, "Anna", NetEventKind::otherAway,
                   "Verbindung zu 192.0.2.20:47360 unterbrochen, klopfe wieder an ... noch 20 s"},
        GuestState{"given up", false, false, false, false, 31000, "Anna", NetEventKind::otherLost,
                   "Verbindung zum Gastgeber verloren"},
        GuestState{"umlauts in UTF-8", false, true, false, true, 5000, "J\x81rgen", NetEventKind::otherAway,
                   "192.0.2.20:47360: Warte auf Jürgen ... noch 25 s"}));

}  // namespace

namespace {

// Why a join failed, on the guest's standard error: in the language chosen,
// the figures filled in, one line each.
TEST(JoinFailed, IsSaidInEitherLanguage) {
    struct Case {
        NetEvent event;
        const char* german;
        const char* english;
    };
    NetEvent font{NetEventKind::refused, 0, {NetRefusal::otherFont, netProtocolVersion, NetFont::stroked}, {}};
    const Case cases[] = {
        {{NetEventKind::noConnection, 0, {}, {}}, "quirlzug: keine Verbindung zu 192.0.2.20 Port 47360\n",
         "quirlzug: no connection to 192.0.2.20 port 47360\n"},
        {{NetEventKind::refused, 0, {NetRefusal::wrongCode, netProtocolVersion, NetFont::builtin}, {}},
         "quirlzug: der Gastgeber hat den Beitrittscode abgelehnt\n", "quirlzug: the host refused the join code\n"},
        {{NetEventKind::refused, 0, {NetRefusal::otherVersion, 9, NetFont::builtin}, {}},
         "quirlzug: der Gastgeber spricht Netzwerkprotokoll Version 9, dieses Spiel Version %u\n",
         "quirlzug: the host speaks network protocol version 9, this game version %u\n"},
        {font,
         "quirlzug: der Gastgeber zeichnet mit der Strichschrift, dieser Rechner mit der eingebauten Schrift: beide "
         "brauchen dieselbe (die Strichschrift ist Debians hershey-fonts-data)\n",
         "quirlzug: the host draws with the stroked font, this machine with the built-in font: both need the same "
         "(the stroked font is Debian's hershey-fonts-data)\n"},
    };
    for (const Case& c : cases) {
        for (const Language language : {Language::german, Language::english}) {
            useLanguage(language);
            char wanted[512];
            std::snprintf(wanted, sizeof wanted, language == Language::german ? c.german : c.english,
                          unsigned(netProtocolVersion));
            EXPECT_EQ(netJoinFailedText(c.event, "192.0.2.20", 47360, NetFont::builtin), wanted);
        }
    }
    useLanguage(Language::german);
}

}  // namespace
