// The texts in the chosen language: the choice of it, the catalogue's folder,
// the look-up through glibc's gettext, code page 437 and columns.
#include "platform/texts.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/cp437.h"

namespace {

constexpr const char* domain = "quirlzug";

Language chosen = Language::german;

// The language part of a locale or a LANGUAGE entry: "en_GB.UTF-8" gives "en".
std::string_view languagePart(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

}  // namespace

bool languageNamed(std::string_view name, Language& language) {
    if (name == "de") {
        language = Language::german;
    } else if (name == "en") {
        language = Language::english;
    } else {
        return false;
    }
    return true;
}

Language languageOfEnvironment(const char* (*variable)(const char*)) {
    const auto value = [&](const char* name) -> std::string_view {
        const char* text = variable(name);
        return text != nullptr ? text : "";
    };
    std::string_view locale = value("LC_ALL");
    if (locale.empty()) locale = value("LC_MESSAGES");
    if (locale.empty()) locale = value("LANG");
    if (locale.empty() || locale == "C" || locale == "POSIX") return Language::german;
    std::string_view list = value("LANGUAGE");
    while (!list.empty()) {
        const size_t colon = list.find(':');
        const std::string_view entry = languagePart(list.substr(0, colon));
        if (entry == "en") return Language::english;
        if (entry == "de") return Language::german;
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (!value("LANGUAGE").empty()) return Language::german;  // as gettext: the list alone decides
    return languagePart(locale) == "en" ? Language::english : Language::german;
}

void useLanguage(Language language) {
    chosen = language;
    if (language == Language::german) return;  // the sources' own texts
    // gettext finds a catalogue by the messages' locale and LANGUAGE. The
    // user's locale may not be installed (then setlocale fails and gettext, in
    // the C locale, ignores LANGUAGE), and --lang overrules the environment:
    // so the language goes into LANGUAGE, under C.UTF-8, which glibc has
    // built in (and which gives the system's own messages in English too);
    // the user's locale only where it has not. Only the messages' category
    // changes: numbers and characters stay as the C locale has them.
    if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) std::setlocale(LC_MESSAGES, "");
    setenv("LANGUAGE", "en", 1);
    bindtextdomain(domain, catalogueFolder().c_str());
    bind_textdomain_codeset(domain, "UTF-8");
}

Language currentLanguage() { return chosen; }

std::string catalogueFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path build = QUIRLZUG_BUILD_FOLDER;
    if (!error) {
        const std::filesystem::path relative = program.lexically_relative(build);
        if (!relative.empty() && *relative.begin() != "..") return (build / "locale").string();
    }
    return QUIRLZUG_LOCALE_FOLDER;
}

const char* tr(const char* german) {
    if (chosen == Language::german || german[0] == '\0') return german;
    return dgettext(domain, german);
}

const char* trCount(const char* one, const char* many, unsigned long count) {
    if (chosen == Language::german) return count == 1 ? one : many;
    return dngettext(domain, one, many, count);
}

std::string screenText(const char* german) { return cp437(tr(german)); }

std::string framedText(std::string_view before, const char* german, std::string_view after) {
    std::string text(before);
    text += screenText(german);
    text += after;
    return text;
}

std::string screenTextIn(const char* context, const char* german) {
    if (chosen == Language::german) return cp437(german);
    const std::string key = std::string(context) + '\004' + german;  // how gettext keys a context
    const char* found = dgettext(domain, key.c_str());
    return cp437(found == key.c_str() || std::strcmp(found, key.c_str()) == 0 ? german : found);
}

std::string trIn(const char* context, const char* german) {
    if (chosen == Language::german) return german;
    const std::string key = std::string(context) + '\004' + german;
    const char* found = dgettext(domain, key.c_str());
    return found == key.c_str() || std::strcmp(found, key.c_str()) == 0 ? german : found;
}

std::string cp437(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const long cp = readUtf8(utf8, i);
        if (cp < 0) {
            ++i;
            out += '?';
            continue;
        }
        const int code = unicodeToCp437(char32_t(cp));
        out += code < 0 ? '?' : char(code);
    }
    return out;
}

std::string padded(std::string text, size_t columns) {
    if (text.size() < columns) text.append(columns - text.size(), ' ');
    return text;
}

std::string filled(const char* text, std::initializer_list<std::string_view> values) {
    std::string out;
    std::string_view rest = text;
    auto value = values.begin();
    for (size_t at = rest.find("%s"); at != std::string_view::npos && value != values.end(); at = rest.find("%s")) {
        out += rest.substr(0, at);
        out += *value++;
        rest.remove_prefix(at + 2);
    }
    out += rest;
    return out;
}
