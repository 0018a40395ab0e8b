// Runs quirlzug-sim on a key script (and a random stream) in a fresh folder
// and reads back what it wrote. Shared by the whole-program tests.
#pragma once


#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

struct SimRun {
    int status = -1;                            // exit status
    std::string folder;                         // the output folder
    std::vector<std::vector<std::string>> screens;  // every screen, 25 lines each
    std::vector<std::vector<std::string>> colours;
    std::string stderrText;

    std::string file(const std::string& name) const { return fileContents(folder + "/" + name); }
    const std::vector<std::string>& lastScreen() const { return screens.back(); }
    // race-N.json, parsed; null if there is no such file.
    nlohmann::json race(int n) const {
        const std::string text = file("race-" + std::to_string(n) + ".json");
        return text.empty() ? nlohmann::json() : nlohmann::json::parse(text);
    }
};

// A fresh, empty folder for one test run.
inline std::string freshFolder() { return scratchFolder("test"); }

// Runs quirlzug-sim with `arguments` (shell words); its exit status, and its
// standard error in `errors`.
inline int runSimWith(const std::string& arguments, std::string& errors) {
    const std::string errorFile = freshFolder() + "/stderr.txt";
    const int raw = std::system((std::string(QUIRLZUG_SIM) + " " + arguments + " 2>" + errorFile).c_str());
    errors = fileContents(errorFile);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

inline std::vector<std::vector<std::string>> splitScreens(const std::string& text) {
    std::vector<std::vector<std::string>> out(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "----")
            out.emplace_back();
        else
            out.back().push_back(line);
    }
    out.pop_back();
    return out;
}

// `keys` is the key script text; `random`, if not empty, the random stream;
// `extra` further options such as "--max-passes 10".
inline SimRun runSim(const std::string& keys, const std::string& random = "", const std::string& extra = "") {
    SimRun run;
    run.folder = freshFolder();
    std::ofstream(run.folder + "/keys.txt") << keys;
    std::string arguments = "--out " + run.folder + "/out --keys " + run.folder + "/keys.txt";
    if (!random.empty()) {
        std::ofstream(run.folder + "/random.txt") << random;
        arguments += " --random " + run.folder + "/random.txt";
    }
    run.status = runSimWith(arguments + " " + extra, run.stderrText);
    run.folder += "/out";
    run.screens = splitScreens(run.file("screens.txt"));
    run.colours = splitScreens(run.file("colours.txt"));
    return run;
}
