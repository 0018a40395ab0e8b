// quirlzug-sim: the whole game on an in-memory console and graphics screen,
// driven by a key script, unpaced; writes what the screens showed.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "shell/program.h"
#include "sim/sim_backend.h"

namespace {

constexpr const char* usage =
    "usage: quirlzug-sim --out DIR [--keys FILE] [--random FILE | --seed N] [--max-passes N]\n";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quirlzug-sim: %s\n%s", message.c_str(), usage);
    std::exit(simScriptError);
}

std::string readWholeFile(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot read the ") + what + " file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

uint64_t parseCount(const std::string& text, const char* option) {
    uint64_t value = 0;
    if (text.empty() || text.size() > 19) fail(std::string(option) + " needs an unsigned decimal number");
    for (char ch : text) {
        if (ch < '0' || ch > '9') fail(std::string(option) + " needs an unsigned decimal number");
        value = value * 10 + uint64_t(ch - '0');
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options{};
    options.seed = 1;
    options.maxPasses = 20000000;
    bool seedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 == argc) fail(option + " needs a value");
        const std::string value = argv[++i];
        std::string error;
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
        } else {
            fail("unknown option " + option);
        }
    }
    if (options.outFolder.empty()) fail("--out DIR is required");
    if (seedGiven && options.scriptedRandom) fail("--random and --seed exclude each other");
    std::error_code ec;
    std::filesystem::create_directories(options.outFolder, ec);
    if (!std::filesystem::is_directory(options.outFolder)) fail("cannot create the output folder " + options.outFolder);

    useSimBackend(std::move(options));
    endProgram(runProgram());
}
