/*
 * Looks up the user's folders in the environment first; a variable that is set but empty counts as
 * unset.
 */
#include "game/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string userConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] != '\0') return config;
    const std::string home = homeFolder();
    // Without the check, an empty home would give "/.config", a folder at the filesystem's root.
    return home.empty() ? "" : home + "/.config";
}
