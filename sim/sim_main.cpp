// quirlzug-sim: the whole game on an in-memory console and graphics screen,
// driven by a key script, unpaced; writes what the screens showed. Or the
// race of a replay, written the same way and as an animated GIF.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/input_file.h"
#include "platform/key_notation.h"
#include "shell/program.h"
#include "sim/replay_run.h"
#include "sim/sim_backend.h"
#include "sim/sim_output.h"

namespace {

constexpr const char* usage =
    "usage: quirlzug-sim --out DIR [--keys FILE] [--random FILE | --seed N] [--max-passes N] [--record]\n"
    "       quirlzug-sim --out DIR --replay FILE [--gif FILE [--gif-passes N] [--gif-scale N]]\n"
    "       quirlzug-sim --help | --version\n";

// The two escaped bytes are the degree sign in UTF-8. The space after them matters: a hex escape
// takes in every hex digit that follows it.
constexpr const char* help =
    "Quirlzug 360\xC2\xB0 headless: the whole game on an in-memory console and screen, driven\n"
    "by a key script, unpaced; it writes every text screen it waited on (screens.txt,\n"
    "colours.txt) and every race (race-N.pix, .png, .json) into DIR. With --replay,\n"
    "the race of a replay, written the same way and, with --gif, as an animated GIF.\n"
    "\n"
    "  --out DIR          the output folder, made if needed; the files an earlier run\n"
    "                     wrote there go first (never a replay, never an input)\n"
    "  --keys FILE        the key script (default: none, no key is ever typed)\n"
    "  --random FILE      scripted random numbers instead of the generator\n"
    "  --seed N           the generator's seed, 0 to 2^64 - 1 (default 1)\n"
    "  --max-passes N     the passes a race may run (default 20000000)\n"
    "  --record           every race also as the replay race-N.qzr\n"
    "  --replay FILE      the race of this replay alone\n"
    "  --gif FILE         with --replay: the race as an animated GIF\n"
    "  --gif-passes N     race passes a frame (default 100)\n"
    "  --gif-scale N      pixels a surface pixel, 1 to 8 (default 1)\n"
    "  --help, --version  this text, the version\n"
    "\n"
    "Input files are read whole, at most 64 MB each.\n"
    "Exit status: the program's own (0 after the farewell); 2 a usage error or an\n"
    "input that is not good (nothing is written then); 3 key script used up;\n"
    "4 random stream used up; 5 pass limit reached; 6 an output that could not be\n"
    "written (each one named on standard error).\n";

// The options that take a value.
bool takesValue(const std::string& option) {
    // The list and the chain of branches in main must agree: a name added here without a branch
    // there would fall into the last else and be read as --gif-scale.
    for (const char* name : {"--out", "--keys", "--random", "--seed", "--max-passes", "--replay", "--gif", "--gif-passes",
                             "--gif-scale"})
        if (option == name) return true;
    return false;
}

// Ends the run with status 2. Its callers run before the output folder is touched, so a wrong
// command line or a bad input leaves earlier outputs as they were.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quirlzug-sim: %s\n%s", message.c_str(), usage);
    std::exit(simScriptError);
}

// The whole file, at most inputFileLimit bytes; a file that cannot be read
// (missing, a folder, a read error, too large) ends the run with the reason.
std::string readWholeFile(const std::string& path, const char* what) {
    std::string text;
    std::string message;
    // fail does not return, so the text below is handed back only after a successful read.
    if (!readInputFile(path, what, text, message)) fail(message);
    return text;
}

// An unsigned decimal number by its value: leading zeros are no matter, up to
// 18446744073709551615.
uint64_t parseCount(const std::string& text, const char* option) {
    const std::string wanted = std::string(option) + " needs an unsigned decimal number up to 18446744073709551615";
    if (text.empty()) fail(wanted);
    uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') fail(wanted);
        const auto digit = uint64_t(ch - '0');
        // Tests for overflow before multiplying, as the product itself would wrap round. With
        // 1844674407370955161 read so far, a last digit 5 passes and gives the largest value; a 6
        // lowers the bound to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) fail(wanted);
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    // The braces set every flag to false and every number to zero, so only the defaults that
    // differ from that are filled in below.
    SimOptions options{};
    options.seed = 1;
    options.maxPasses = 20000000;
    bool seedGiven = false;
    bool scriptGiven = false;  // an option of a key-script run
    std::vector<SimInput> inputs;
    SimReplayOptions replay{};
    replay.gifPasses = 100;
    replay.gifScale = 1;
    // Kept apart from the values, because an option given with its default value looks the same as
    // one not given.
    bool gifOptionGiven = false;
    // An output that is a pipe whose reader has gone is reported as not
    // written (status 6), not a silent end by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Options take effect in the order given: "--help --bogus" prints the help and ends with
        // 0, while "--bogus --help" fails at the first word.
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            std::fputs("\n", stdout);
            std::fputs(help, stdout);
            return 0;
        }
        if (option == "--version") {
            std::puts("quirlzug-sim " QUIRLZUG_VERSION);
            return 0;
        }
        if (option == "--record") {
            options.recordReplays = true;
            scriptGiven = true;
            continue;
        }
        if (!takesValue(option)) fail("unknown option " + shownInMessage(option));
        if (i + 1 == argc) fail(option + " needs a value");
        // The next argument is taken as the value whatever it looks like, so "--out --keys" names
        // a folder "--keys".
        const std::string value = argv[++i];
        if (value.empty()) fail(option + " needs a value, not an empty one");
        std::string error;
        // The prefix test covers --gif, --gif-passes and --gif-scale at once. What is left,
        // --keys, --random, --seed and --max-passes, marks a key-script run.
        if (option != "--out" && option.rfind("--gif", 0) != 0 && option != "--replay") scriptGiven = true;
        if (option == "--out") {
            options.outFolder = value;
        } else if (option == "--keys") {
            if (!parseKeyScript(readWholeFile(value, "key script"), options.keys, error)) {
                std::fprintf(stderr, "quirlzug-sim: %s\n", error.c_str());
                return simScriptError;
            }
            // The path is remembered although the content is already in memory, so that
            // outputsSpareInputs can keep the clean-up and the outputs off the file itself.
            inputs.push_back({"key script", value});
        } else if (option == "--random") {
            if (!parseRandomStream(readWholeFile(value, "random"), options.random, error)) fail(error);
            options.scriptedRandom = true;
            inputs.push_back({"random", value});
        } else if (option == "--seed") {
            options.seed = parseCount(value, "--seed");
            seedGiven = true;
        } else if (option == "--max-passes") {
            options.maxPasses = parseCount(value, "--max-passes");
        } else if (option == "--replay") {
            replay.replayFile = value;
        } else if (option == "--gif") {
            replay.gifFile = value;
        } else if (option == "--gif-passes") {
            const uint64_t passes = parseCount(value, "--gif-passes");
            // The upper bound is the largest 32-bit value, so the cast below loses nothing.
            if (passes == 0 || passes > 0xFFFFFFFFu) fail("--gif-passes needs a number of passes from 1");
            replay.gifPasses = uint32_t(passes);
            gifOptionGiven = true;
        } else {
            // Only --gif-scale can arrive here: takesValue has turned away unknown names and the
            // branches above took the others.
            const uint64_t scale = parseCount(value, "--gif-scale");
            if (scale == 0 || scale > 8) fail("--gif-scale needs a whole number from 1 to 8");
            replay.gifScale = int(scale);
            gifOptionGiven = true;
        }
    }
    // The checks on combinations wait until the whole command line is read, so the order of the
    // options makes no difference to them.
    if (options.outFolder.empty()) fail("--out DIR is required");
    if (!replay.replayFile.empty()) {
        if (scriptGiven) fail("--replay runs the replay's race alone: no --keys, --random, --seed, --max-passes or --record");
        if (gifOptionGiven && replay.gifFile.empty()) fail("--gif-passes and --gif-scale go with --gif");
        replay.outFolder = options.outFolder;
        // Does not return, so everything below belongs to a key-script run.
        runSimReplay(replay);
    }
    if (!replay.gifFile.empty() || gifOptionGiven) fail("--gif needs --replay");
    if (options.recordReplays && options.scriptedRandom) fail("--record needs the seeded generator, not --random");
    if (seedGiven && options.scriptedRandom) fail("--random and --seed exclude each other");
    // From here the order matters. The two checks that only look come first, then the folder is
    // made, and the removal, which cannot be undone, comes last.
    if (!outputsSpareInputs(options.outFolder, "", inputs)) return simScriptError;
    if (options.recordReplays && !folderHoldsNoReplays(options.outFolder)) return simOutputFailed;
    // The removal runs only if makeOutputFolder succeeded, which also means that no folder stands
    // under an output's name.
    if (!makeOutputFolder(options.outFolder) || !removeEarlierOutputs(options.outFolder)) return simOutputFailed;

    // The hooks must be in place before the program starts, as it reaches keys, screen and random
    // numbers through them. The options are moved from here and must not be read again.
    useSimBackend(std::move(options));
    endProgram(runProgram());
}
