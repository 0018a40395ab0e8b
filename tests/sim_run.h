// Runs quirlzug-sim on a key script (and a random stream) in a fresh folder
// and reads back what it wrote. Shared by the whole-program tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct SimRun {
    int status = -1;                            // exit status
    std::string folder;                         // the output folder
    std::vector<std::vector<std::string>> screens;  // every screen, 25 lines each
    std::vector<std::vector<std::string>> colours;
    std::string stderrText;

    std::string file(const std::string& name) const {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    const std::vector<std::string>& lastScreen() const { return screens.back(); }
};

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
    static int counter = 0;
    SimRun run;
    run.folder = std::filesystem::temp_directory_path() /
                 ("quirlzug-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(run.folder);
    std::filesystem::create_directories(run.folder);
    std::ofstream(run.folder + "/keys.txt") << keys;
    std::string command = std::string(QUIRLZUG_SIM) + " --out " + run.folder + "/out --keys " + run.folder + "/keys.txt";
    if (!random.empty()) {
        std::ofstream(run.folder + "/random.txt") << random;
        command += " --random " + run.folder + "/random.txt";
    }
    command += " " + extra + " 2>" + run.folder + "/stderr.txt";
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.stderrText = run.file("stderr.txt");
    run.folder += "/out";
    run.screens = splitScreens(run.file("screens.txt"));
    run.colours = splitScreens(run.file("colours.txt"));
    return run;
}
