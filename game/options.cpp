/*
 * Turns the command line and a few environment variables into gameOptions, or ends the program
 * with a message. chooseGameLanguage has to run before readGameOptions, because the latter may
 * print help or an error at its first argument and needs the language by then. readGameOptions
 * first walks the arguments, with small readers checking each value by itself, and only then
 * checks which options go together, so their order on the command line does not matter for that. A
 * bad argument ends with status 2, help and version with 0; when readGameOptions returns, the
 * options fit together.
 */
#include "game/options.h"

#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "lobby/invite_code.h"
#include "platform/key_notation.h"
#include "platform/texts.h"
#include "state/settings.h"

// An empty text or a false flag stands for an option not given; the checks at the end of
// readGameOptions rely on that.
GameOptions gameOptions{};

namespace {

// TRANSLATORS: the options' names and their values' names stay as they are.
constexpr const char* usage = textId(
    "Aufruf: quirlzug [--classic] [--mute] [--first-to N] [--keys-file FILE] [--screenshots DIR]\n"
    "                 [--replays DIR | --no-replays] [--host [PORT]] [--no-port-mapping]\n"
    "                 [--lobby HOST[:PORT]] [--defaults] [--lang de|en]\n"
    "        quirlzug --join [HOST[:PORT]] [--code CODE] | --join CODE --lobby HOST[:PORT]\n"
    "                 [--name NAME] [--classic] [--mute] [--keys-file FILE] [--screenshots DIR]\n"
    "                 [--replays DIR | --no-replays] [--lang de|en]\n"
    "        quirlzug --replay FILE [--classic] [--mute] [--keys-file FILE] [--screenshots DIR]\n"
    "        quirlzug --results [--today]\n"
    "        quirlzug --help | --version\n");

// Kept untranslated here and put through tr when printed, once the language is known. Limits named
// in the text, such as 1 to 999 for --first-to, are enforced by the readers below and have to
// change together with them.
constexpr const char* help = textId(
    "Quirlzug 360°: vier Würmer rasen durch die Arena, zwei gesteuert von zwei Leuten\n"
    "an einer Tastatur, zwei vom Computer; es gewinnt der Wurm mit den meisten\n"
    "Schritten. Das Menü läuft in diesem Terminal, jedes Rennen in einem eigenen\n"
    "Fenster.\n"
    "\n"
    "  --classic          nichts über der Arena im Rennfenster (Namen, Tasten,\n"
    "                     Countdown, Pause, Stand)\n"
    "  --mute             kein Ton (m im Rennfenster schaltet ihn)\n"
    "  --first-to N       ein Match: wer zuerst N Rennen gewinnt, gewinnt es (1 bis 999)\n"
    "  --keys-file FILE   die Tastendatei (sonst $XDG_CONFIG_HOME/quirlzug/keys.conf)\n"
    "  --screenshots DIR  wohin F12 im Rennfenster ein Bild speichert (sonst: hierher)\n"
    "  --replays DIR      wohin jedes Rennen als Wiederholung gespeichert wird\n"
    "                     (sonst $XDG_STATE_HOME/quirlzug/replays)\n"
    "  --no-replays       keine Rennen speichern\n"
    "  --replay FILE      ein gespeichertes Rennen im Fenster ansehen (ohne Terminal)\n"
    "  --host [PORT]      ein Freund an einem anderen Rechner spielt Spieler 2 (UDP-Port,\n"
    "                     sonst 47360); das Menü zeigt Adresse und Beitrittscode\n"
    "  --no-port-mapping  den Router nicht um eine Portweiterleitung bitten\n"
    "                     (sonst per NAT-PMP oder UPnP, für Freunde von außen)\n"
    "  --join HOST[:PORT] die Rennen des Gastgebers als Spieler 2 spielen, nur im Fenster\n"
    "  --join             ohne Rechner: den Gastgeber im lokalen Netz suchen\n"
    "  --code CODE        der Beitrittscode aus dem Menü des Gastgebers (sonst gefragt)\n"
    "  --name NAME        mit --join: der eigene Name in den Rennen des Gastgebers\n"
    "                     (bis 126 Zeichen wie in den Einstellungen; er bleibt für\n"
    "                     das nächste Mal, sonst gilt der behaltene oder Spieler 2)\n"
    "  --lobby HOST[:PORT] die Lobby, über die man sich per Einladungscode trifft\n"
    "                     (sonst $QUIRLZUG_LOBBY; Port sonst 47380): --host bekommt dort\n"
    "                     einen Code, --join CODE (etwa --join K7Q-X3M) findet den Gastgeber\n"
    "  --defaults         mit den Grundeinstellungen beginnen und keine behalten\n"
    "                     (sie bleiben sonst in $XDG_STATE_HOME/quirlzug/settings)\n"
    "  --results          den Stand der Rennen aus $XDG_STATE_HOME/quirlzug/results\n"
    "                     zeigen (--today: nur die von heute)\n"
    "  --lang de|en       Deutsch oder Englisch (sonst die Sprache des Locales:\n"
    "                     LANGUAGE, LC_ALL, LC_MESSAGES, LANG)\n"
    "  --help, --version  dieser Text, die Version\n"
    "\n"
    "Spieler 1: a / d lenken, w schneller, y langsamer, s Schild.\n"
    "Spieler 2: 4 / 6 lenken, 8 schneller, 2 langsamer, 5 Schild (Ziffernblock oder\n"
    "Ziffern).\n"
    "Rennfenster: Escape beendet das Rennen, p oder Pause hält an, m Ton aus / an,\n"
    "F11 oder Alt+Enter Vollbild, F12 Bildschirmfoto; Enter oder Leertaste springen\n"
    "zum Countdown und nach dem Rennen zurück ins Menü; n startet sofort das nächste\n"
    "Rennen. Beim Ansehen einer Wiederholung verdoppelt f das Tempo (noch einmal: das\n"
    "normale Tempo).\n");

// Takes a finished, translated message. It never returns, so the readers can call it in the middle
// of a check and go on below as if the value were good.
[[noreturn]] void wrongArgument(const std::string& message) {
    std::fprintf(stderr, "quirlzug: %s\n%s", message.c_str(), tr(usage));
    std::exit(2);
}
// A message with the argument at fault in it.
[[noreturn]] void wrongArgument(const char* message, const std::string& argument) {
    // Unlike the form above, this one translates the message itself, so callers pass the textId
    // text and not the result of tr.
    wrongArgument(filled(tr(message), {argument}));
}

// A UDP port, 1 to 65535.
uint16_t readPort(const char* text) {
    unsigned long port = 0;
    const char* at = text;
    // Stops as soon as the number passes 65535, so even a very long row of digits cannot overflow:
    // the largest value reached is 655359.
    for (; *at >= '0' && *at <= '9' && port <= 65535; ++at) port = port * 10 + unsigned(*at - '0');
    // The first test catches a text without a leading digit, the second anything left over, as in
    // "80x" or the last digit of "655360". Leading zeros are allowed: "0080" is port 80.
    if (at == text || *at != '\0' || port == 0 || port > 65535) wrongArgument(textId("ein Port ist eine Zahl von 1 bis 65535, nicht %s"), shownInMessage(text));
    return uint16_t(port);
}

// The wins of --first-to: 1 to 999, in decimal digits.
int matchTarget(const char* text) {
    int value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // A value above 99 already has three digits that count, so one more is refused before it
        // is added. "1000" fails at its last digit, with value at 100, while "0999" passes as 999.
        if (*c < '0' || *c > '9' || value > 99) wrongArgument(textId("--first-to nimmt eine Zahl von 1 bis 999, nicht %s"), shownInMessage(text));
        value = value * 10 + (*c - '0');
    }
    // The loop keeps the value at 999 or below, so what is caught here is 0, from "0" or from an
    // empty text.
    if (value < 1 || value > 999) wrongArgument(textId("--first-to nimmt eine Zahl von 1 bis 999, nicht %s"), shownInMessage(text));
    return value;
}

// A lobby's HOST[:PORT]: letters, digits, dots, dashes and a colon (it is
// shown in the menu and in messages, so nothing else gets that far).
std::string lobbyName(const char* text) {
    const std::string name = text;
    // Only the characters are checked here; the port, if there is one, is not read.
    if (name.empty() || name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-:") != std::string::npos)
        wrongArgument(textId("--lobby nimmt HOST oder HOST:PORT, nicht %s"), shownInMessage(text));
    return name;
}

// The host's join code: exactly six digits, as its menu shows it.
std::string joinCode(const char* text) {
    const std::string code = text;
    // Both tests are needed: the length refuses a seventh digit, the search refuses blanks, signs
    // and letters among the six.
    const bool sixDigits = code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos;
    if (!sixDigits) wrongArgument(textId("--code nimmt die sechs Ziffern aus dem Menü des Gastgebers, nicht %s"), shownInMessage(text));
    return code;
}

// A player's name as the settings editor takes it: UTF-8 of at most
// typedNameLimit characters of code page 437, none a control character.
// A bad one ends the program with one line and status 2.
std::string playerNameOption(const char* text) {
    const std::string_view utf8 = text;
    std::string name;
    bool good = true;
    size_t characters = 0;
    // Counts characters, not bytes, and goes on after a bad one, so that the length message can
    // give the full number.
    for (size_t at = 0; at < utf8.size(); ++characters) {
        const long cp = readUtf8(utf8, at);
        const int code = cp < 0 ? -1 : unicodeToCp437(char32_t(cp));
        // Steps over a byte that is not valid UTF-8; without this the loop would stay on it. Such
        // a byte counts as one character.
        if (cp < 0) ++at;
        if (code < 0) good = false;
        else name += char(code);
    }
    // Prints only its one line, without the usage text that wrongArgument adds.
    const auto refuse = [](const std::string& message) {
        std::fprintf(stderr, "quirlzug: %s\n", message.c_str());
        std::exit(2);
    };
    // Length comes first: a name that is too long and also has a bad character is refused for its
    // length.
    if (characters > typedNameLimit)
        refuse(filled(tr("--name: der Name hat %s Zeichen, mehr als die %s, die die Einstellungen nehmen"),
                      {std::to_string(characters), std::to_string(typedNameLimit)}));
    // Two different faults meet here: a character with no place in code page 437, found in the
    // loop, and one that converts but that typableName does not accept.
    if (!good || !typableName(name))
        refuse(filled(tr("--name: %s hat ein Zeichen, das die Einstellungen nicht nehmen (ein Steuerzeichen oder eines außerhalb der Codepage 437)"),
                      {shownInMessage(text)}));
    // The result is in code page 437, one byte per character, no longer the UTF-8 of the command
    // line.
    return name;
}

}  // namespace

void chooseGameLanguage(int argc, char** argv) {
    // The environment gives the language to start from; a --lang on the command line then replaces
    // it.
    Language language = languageOfEnvironment([](const char* name) -> const char* { return std::getenv(name); });
    // Looks only at arguments that have another one after them, so a --lang at the very end is
    // passed over. Neither that nor an unknown name is reported here; readGameOptions does so when
    // it comes to the same argument. With several --lang the last known one counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lang") == 0) languageNamed(argv[++i], language);
    useLanguage(language);
}

void readGameOptions(int argc, char** argv) {
    // Needed only for the count of arguments that --results allows at the end.
    bool languageGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const auto is = [&](const char* name) { return std::strcmp(option, name) == 0; };
        // Fetches the current option's value and moves i onto it, so the loop does not take it for
        // an option. Each call uses up one argument, so a branch may call it only once. `option`
        // still points at the option's name, which the messages show.
        const auto value = [&]() -> const char* {
            if (i + 1 == argc) wrongArgument(textId("nach %s fehlt ein Wert"), option);
            if (argv[i + 1][0] == '\0') wrongArgument(textId("%s braucht einen Wert, keinen leeren"), option);
            return argv[++i];
        };
        // Ends at once: arguments after it are not looked at, but a wrong one before it has
        // already ended the program with status 2.
        if (is("--help") || is("-h")) {
            std::fputs(tr(usage), stdout);
            std::fputs("\n", stdout);
            std::fputs(tr(help), stdout);
            std::exit(0);
        } else if (is("--version")) {
            // The version is joined to the name by the compiler, so the macro has to be a string
            // literal.
            std::puts("quirlzug " QUIRLZUG_VERSION);
            std::exit(0);
        } else if (is("--classic")) {
            gameOptions.classic = true;
        } else if (is("--screenshots")) {
            gameOptions.screenshots = value();
        } else if (is("--replays")) {
            gameOptions.replays = value();
        } else if (is("--no-replays")) {
            gameOptions.noReplays = true;
        } else if (is("--replay")) {
            gameOptions.replayFile = value();
        } else if (is("--host")) {
            gameOptions.host = true;
            // The port is optional, so the next argument is taken only if it starts with a digit.
            // "--host --mute" leaves the port alone, while "--host 80x" goes to readPort and is
            // refused.
            if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') gameOptions.port = readPort(argv[++i]);
        } else if (is("--join") && (i + 1 == argc || std::strncmp(argv[i + 1], "--", 2) == 0)) {
            // --join stands last or before another option, so it has no value. This branch has to
            // come before the other --join, where value() would take the next option for a host or
            // end the program.
            gameOptions.findHost = true;
        } else if (is("--no-port-mapping")) {
            gameOptions.noPortMapping = true;
        } else if (is("--join")) {
            std::string where = value();
            // Splits at the last colon: "rechner:47360" gives the host "rechner" and port 47360.
            // "rechner:" is refused by readPort for its empty port, ":47360" just below for its
            // empty host.
            const size_t colon = where.rfind(':');
            if (colon != std::string::npos) {
                gameOptions.port = readPort(where.substr(colon + 1).c_str());
                where.resize(colon);
            }
            if (where.empty()) wrongArgument(textId("--join braucht einen Rechner: %s"), option);
            gameOptions.join = where;
            // With a port it is a host; "K7Q-X3M" (or letters and digits, six) is an invite code.
            gameOptions.joinByCode = colon == std::string::npos && looksLikeInviteCode(where);
        } else if (is("--lobby")) {
            gameOptions.lobby = lobbyName(value());
        } else if (is("--code")) {
            gameOptions.code = joinCode(value());
        } else if (is("--name")) {
            gameOptions.name = playerNameOption(value());
        } else if (is("--mute")) {
            gameOptions.mute = true;
        } else if (is("--first-to")) {
            gameOptions.firstTo = matchTarget(value());
        } else if (is("--defaults")) {
            gameOptions.defaults = true;
        } else if (is("--results")) {
            gameOptions.results = true;
        } else if (is("--today")) {
            gameOptions.today = true;
        } else if (is("--lang")) {
            languageGiven = true;
            Language language{};
            const char* name = value();
            // Only checks the name, as the language itself is already set by chooseGameLanguage;
            // the local variable is dropped.
            if (!languageNamed(name, language)) wrongArgument(textId("--lang nimmt de oder en, nicht %s"), shownInMessage(name));
        } else if (is("--keys-file")) {
            gameOptions.keysFile = value();
        } else {
            wrongArgument(textId("unbekanntes Argument %s"), shownInMessage(option));
        }
    }
    // From here on the rules between options are checked, after the loop, when everything given is
    // known.
    if (gameOptions.noReplays && !gameOptions.replays.empty())
        wrongArgument(tr("--no-replays schließt --replays aus"));
    // Both forms of --join count as joining, whether a host or code was named or the local network
    // is to be searched.
    const bool joining = !gameOptions.join.empty() || gameOptions.findHost;
    const int modes = int(gameOptions.host) + int(joining) + int(!gameOptions.replayFile.empty());
    // Joining counts once however it was asked for, so "--join --join rechner" gives only one
    // mode. The second test is there to refuse that mixture.
    if (modes > 1 || (gameOptions.findHost && !gameOptions.join.empty()))
        wrongArgument(tr("nur eines davon auf einmal: --host, --join, --replay"));
    if (!gameOptions.code.empty() && !joining) wrongArgument(tr("--code gehört zu --join"));
    if (!gameOptions.name.empty() && !joining) wrongArgument(tr("--name gehört zu --join"));
    if (gameOptions.noPortMapping && !gameOptions.host) wrongArgument(tr("--no-port-mapping gehört zu --host"));
    if (!gameOptions.lobby.empty() && !gameOptions.host && !joining)
        wrongArgument(tr("--lobby gehört zu --host oder --join"));
    const bool network = gameOptions.host || joining;
    // The variable counts only for a network game without --lobby, so --lobby wins and a bad value
    // cannot stop a local race. It passes the same check as the option, and an empty value means
    // no lobby. This has to come before the invite code's check below, which either source can
    // satisfy.
    if (const char* lobby = std::getenv("QUIRLZUG_LOBBY"); network && gameOptions.lobby.empty() && lobby != nullptr)
        gameOptions.lobby = lobby[0] == '\0' ? "" : lobbyName(lobby);
    if (gameOptions.joinByCode && gameOptions.lobby.empty())
        wrongArgument(tr("--join mit einem Einladungscode braucht --lobby HOST (oder QUIRLZUG_LOBBY)"));
    // With an invite code the join code has no use, so giving both is refused instead of ignoring
    // one.
    if (gameOptions.joinByCode && !gameOptions.code.empty())
        wrongArgument(tr("--code gehört zu --join HOST, ein Einladungscode ist sein eigener"));
    if (gameOptions.today && !gameOptions.results) wrongArgument(tr("--today gehört zu --results"));
    // --lang may go with it: the table's words are in the language chosen.
    const int alone = 2 + int(gameOptions.today) + (languageGiven ? 2 : 0);
    // Compares the count of arguments instead of naming each option that does not fit. The 2 is
    // the program and --results, --today adds one, --lang adds two with its value: "--results
    // --today --lang en" makes 5. Anything further, even a repeated option, breaks the match.
    if (gameOptions.results && argc != alone) wrongArgument(tr("--results steht allein oder mit --today"));
}
