// quirlzug-sim: the whole game on an in-memory console and graphics screen,
// driven by a key script, unpaced; writes what the screens showed. Or the
// race of a replay, written the same way and as an animated GIF.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/console.h"
#include "platform/input_file.h"
#include "shell/program.h"
#include "sim/replay_run.h"
#include "sim/sim_backend.h"
#include "sim/sim_output.h"

namespace {

constexpr const char* usage =
    "usage: quirlzug-sim --out DIR [--keys FILE] [--random FILE | --seed N] [--max-passes N] [--record]\n"
    "       quirlzug-sim --out DIR --replay FILE [--gif FILE [--gif-passes N] [--gif-scale N]]\n";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quirlzug-sim: %s\n%s", message.c_str(), usage);
    std::exit(simScriptError);
}

// The whole file, at most inputFileLimit bytes; a file that cannot be read
// (missing, a folder, a read error, too large) ends the run with the reason.
std::string readWholeFile(const std::string& path, const char* what) {
    std::string text;
    std::string message;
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
        if (value > (UINT64_MAX - digit) / 10) fail(wanted);
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options{};
    options.seed = 1;
    options.maxPasses = 20000000;
    bool seedGiven = false;
    bool scriptGiven = false;  // an option of a key-script run
    SimReplayOptions replay{};
    replay.gifPasses = 100;
    replay.gifScale = 1;
    bool gifOptionGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (option == "--record") {
            options.recordReplays = true;
            scriptGiven = true;
            continue;
        }
        if (i + 1 == argc) fail(option + " needs a value");
        const std::string value = argv[++i];
        std::string error;
        if (option != "--out" && option.rfind("--gif", 0) != 0 && option != "--replay") scriptGiven = true;
        if (option == "--out") {
            options.outFolder = value;
        } else if (option == "--keys") {
            if (!parseKeyScript(readWholeFile(value, "key script"), options.keys, error)) {
                std::fprintf(stderr, "quirlzug-sim: %s\n", error.c_str());
                return simScriptError;
            }
        } else if (option == "--random") {
            if (!parseRandomStream(readWholeFile(value, "random"), options.random, error)) fail(error);
            options.scriptedRandom = true;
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
            if (passes == 0 || passes > 0xFFFFFFFFu) fail("--gif-passes needs a number of passes from 1");
            replay.gifPasses = uint32_t(passes);
            gifOptionGiven = true;
        } else if (option == "--gif-scale") {
            const uint64_t scale = parseCount(value, "--gif-scale");
            if (scale == 0 || scale > 8) fail("--gif-scale needs a whole number from 1 to 8");
            replay.gifScale = int(scale);
            gifOptionGiven = true;
        } else {
            fail("unknown option " + option);
        }
    }
    if (options.outFolder.empty()) fail("--out DIR is required");
    if (!replay.replayFile.empty()) {
        if (scriptGiven) fail("--replay runs the replay's race alone: no --keys, --random, --seed, --max-passes or --record");
        if (gifOptionGiven && replay.gifFile.empty()) fail("--gif-passes and --gif-scale go with --gif");
        replay.outFolder = options.outFolder;
        runSimReplay(replay);
    }
    if (!replay.gifFile.empty() || gifOptionGiven) fail("--gif needs --replay");
    if (options.recordReplays && options.scriptedRandom) fail("--record needs the seeded generator, not --random");
    if (seedGiven && options.scriptedRandom) fail("--random and --seed exclude each other");
    if (!prepareOutputFolder(options.outFolder)) return simOutputFailed;

    useSimBackend(std::move(options));
    endProgram(runProgram());
}
