// quirlzug-sim: the whole game on an in-memory console and graphics screen,
// driven by a key script, unpaced; writes what the screens showed.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/console.h"
#include "shell/program.h"
#include "sim/sim_backend.h"
#include "sim/sim_output.h"

namespace {

constexpr const char* usage =
    "usage: quirlzug-sim --out DIR [--keys FILE] [--random FILE | --seed N] [--max-passes N]\n";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quirlzug-sim: %s\n%s", message.c_str(), usage);
    std::exit(simScriptError);
}

// The whole file; a file that cannot be read (missing, a folder, a read
// error) ends the run with the system's reason.
std::string readWholeFile(const std::string& path, const char* what) {
    std::string text;
    errno = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    int error = file ? 0 : errno;
    if (file) {
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        if (std::ferror(file)) error = errno ? errno : EIO;
        std::fclose(file);
    }
    if (error != 0) fail(std::string("cannot read the ") + what + " file " + path + ": " + std::strerror(error));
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
    std::error_code error;
    std::filesystem::create_directories(options.outFolder, error);
    if (!error && !std::filesystem::is_directory(options.outFolder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        std::fprintf(stderr, "quirlzug-sim: cannot create the output folder %s: %s\n", options.outFolder.c_str(),
                     error.message().c_str());
        return simOutputFailed;
    }
    if (!removeEarlierOutputs(options.outFolder)) return simOutputFailed;

    useSimBackend(std::move(options));
    endProgram(runProgram());
}
