/*
 * Finds the user's home and configuration folders from environment variables, falling back to the
 * password database for the home and to .config under it; an empty string means none was found.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

std::string tidied(const std::string& path) {
    // lexically_normal keeps a trailing slash, so "/home/a/" is cut to "/home/a" here, while "/"
    // alone stays.
    std::string out = std::filesystem::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // A relative path counts as unset.
    return value != nullptr && value[0] == '/' ? tidied(value) : "";
}

std::string homeFolder() {
    const std::string home = absoluteVariable("HOME");
    if (!home.empty()) return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/' ? tidied(user->pw_dir) : "";
}

std::string userConfigFolder() {
    const std::string config = absoluteVariable("XDG_CONFIG_HOME");
    if (!config.empty()) return config;
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.config";
}
