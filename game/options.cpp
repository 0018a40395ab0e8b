#include "game/options.h"

#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/key_notation.h"

GameOptions gameOptions{};

namespace {

constexpr const char* usage =
    "usage: quirlzug [--classic] [--mute] [--first-to N] [--keys-file FILE] [--screenshots DIR]\n"
    "                [--replays DIR | --no-replays] [--host [PORT]] [--defaults]\n"
    "       quirlzug --join HOST[:PORT] [--code CODE] [--classic] [--mute] [--keys-file FILE]\n"
    "                [--screenshots DIR] [--replays DIR | --no-replays]\n"
    "       quirlzug --replay FILE [--classic] [--mute] [--keys-file FILE] [--screenshots DIR]\n"
    "       quirlzug --results [--today]\n"
    "       quirlzug --help | --version\n";

constexpr const char* help =
    "Quirlzug 360\xC2\xB0: four worms race across the arena, two steered by two people at one\n"
    "keyboard, two by the computer; the worm that made the most steps wins. The menu\n"
    "runs in this terminal, every race in a window of its own.\n"
    "\n"
    "  --classic          no overlays on the race window (names, keys, countdown, pause,\n"
    "                     scores)\n"
    "  --mute             no sound (m in the race window switches it)\n"
    "  --first-to N       play a match: the first worm to N race wins wins it (1 to 999)\n"
    "  --keys-file FILE   the key file (default: $XDG_CONFIG_HOME/quirlzug/keys.conf)\n"
    "  --screenshots DIR  where F12 in the race window saves a picture (default: here)\n"
    "  --replays DIR      where every race is saved as a replay\n"
    "                     (default: $XDG_STATE_HOME/quirlzug/replays)\n"
    "  --no-replays       do not save races\n"
    "  --replay FILE      watch a saved race in the window (needs no terminal)\n"
    "  --host [PORT]      let a friend on another machine play player 2 (UDP port,\n"
    "                     default 47360); the menu shows the address and join code\n"
    "  --join HOST[:PORT] play the host's races as player 2, in the window only\n"
    "  --code CODE        the join code the host's menu shows (asked for if left out)\n"
    "  --defaults         start from the default settings and keep none for next time\n"
    "                     (the settings are kept in $XDG_STATE_HOME/quirlzug/settings)\n"
    "  --results          print the standings of the races kept in\n"
    "                     $XDG_STATE_HOME/quirlzug/results (--today: today's only)\n"
    "  --help, --version  this text, the version\n"
    "\n"
    "Player 1: a / d turn, w faster, y slower, s shield.\n"
    "Player 2: 4 / 6 turn, 8 faster, 2 slower, 5 shield (number pad or digits).\n"
    "Race window: Escape ends the race, p or Pause pauses, m sound off / on, F11 or\n"
    "Alt+Enter full screen, F12 screenshot; Enter or space skips the start's countdown\n"
    "and, after the race, goes back to the menu; n starts the next race at once.\n"
    "Watching a replay, f doubles the pace (again: the normal pace).\n";

[[noreturn]] void wrongArgument(const char* why, const char* argument) {
    std::fprintf(stderr, "quirlzug: %s %s\n%s", why, argument, usage);
    std::exit(2);
}

// A UDP port, 1 to 65535.
uint16_t readPort(const char* text) {
    unsigned long port = 0;
    const char* at = text;
    for (; *at >= '0' && *at <= '9' && port <= 65535; ++at) port = port * 10 + unsigned(*at - '0');
    if (at == text || *at != '\0' || port == 0 || port > 65535) wrongArgument("a port is a number from 1 to 65535, not", shownInMessage(text).c_str());
    return uint16_t(port);
}

// The wins of --first-to: 1 to 999, in decimal digits.
int matchTarget(const char* text) {
    int value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > 99) wrongArgument("--first-to takes a number from 1 to 999, not", text);
        value = value * 10 + (*c - '0');
    }
    if (value < 1 || value > 999) wrongArgument("--first-to takes a number from 1 to 999, not", text);
    return value;
}

// The host's join code: exactly six digits, as its menu shows it.
std::string joinCode(const char* text) {
    const std::string code = text;
    const bool sixDigits = code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos;
    if (!sixDigits) wrongArgument("--code takes the six digits the host's menu shows, not", shownInMessage(text).c_str());
    return code;
}

}  // namespace

void readGameOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const auto is = [&](const char* name) { return std::strcmp(option, name) == 0; };
        const auto value = [&]() -> const char* {
            if (i + 1 == argc) wrongArgument("a value is missing after", option);
            if (argv[i + 1][0] == '\0') wrongArgument(option, "needs a value, not an empty one");
            return argv[++i];
        };
        if (is("--help") || is("-h")) {
            std::fputs(usage, stdout);
            std::fputs("\n", stdout);
            std::fputs(help, stdout);
            std::exit(0);
        } else if (is("--version")) {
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
            if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') gameOptions.port = readPort(argv[++i]);
        } else if (is("--join")) {
            std::string where = value();
            const size_t colon = where.rfind(':');
            if (colon != std::string::npos) {
                gameOptions.port = readPort(where.substr(colon + 1).c_str());
                where.resize(colon);
            }
            if (where.empty()) wrongArgument("--join needs a host:", option);
            gameOptions.join = where;
        } else if (is("--code")) {
            gameOptions.code = joinCode(value());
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
        } else if (is("--keys-file")) {
            gameOptions.keysFile = value();
        } else {
            wrongArgument("unknown argument", shownInMessage(option).c_str());
        }
    }
    if (gameOptions.noReplays && !gameOptions.replays.empty())
        wrongArgument("--no-replays excludes", "--replays");
    const int modes = int(gameOptions.host) + int(!gameOptions.join.empty()) + int(!gameOptions.replayFile.empty());
    if (modes > 1) wrongArgument("only one of these goes at a time:", "--host, --join, --replay");
    if (!gameOptions.code.empty() && gameOptions.join.empty()) wrongArgument("--code goes with", "--join");
    if (gameOptions.today && !gameOptions.results) wrongArgument("--today goes with", "--results");
    if (gameOptions.results && argc != 2 + int(gameOptions.today)) wrongArgument("--results goes alone, or with", "--today");
}
