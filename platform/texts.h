// The texts a player reads, in the chosen language. The German texts are
// written in the sources, in UTF-8, and are the catalogue's keys (gettext's
// msgids): German needs no catalogue and is what the program shows unless
// English is chosen. English comes from po/en.po, compiled at build time and
// read through glibc's gettext. Code page 437 and the text screen's columns
// are made here too, so that no literal carries them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

enum class Language : uint8_t { german, english };

// The language named "de" or "en"; false for any other name. Called by the
// command line (--lang) and the tests.
bool languageNamed(std::string_view name, Language& language);

// The language the environment asks for, read the way gettext reads it:
// the locale of LC_ALL, else LC_MESSAGES, else LANG; none, C or POSIX give
// German (and LANGUAGE is then ignored); otherwise LANGUAGE, a list such as
// "en_GB:de", decides by its first German or English entry, and without it
// the locale's language. English for English, German for everything else.
// `variable` is getenv, or a table in the tests.
Language languageOfEnvironment(const char* (*variable)(const char*));

// Called once by the game's entry point, before any text is shown (and by the
// tests): every text from now on is in `language`. The simulator never calls
// it, so that its output is German whatever the locale.
void useLanguage(Language language);
Language currentLanguage();

// Where the compiled catalogues are looked up (FOLDER/en/LC_MESSAGES/quirlzug.mo):
// the build folder's when the program runs from the build folder, else the
// installed one.
std::string catalogueFolder();

// A text in the chosen language, in UTF-8: window titles, messages, --help.
// `german` is the German text as the sources write it.
const char* tr(const char* german);

// A text that says how many: `one` for 1, `many` for other counts in German,
// and the English catalogue's forms likewise (gettext's plurals).
const char* trCount(const char* one, const char* many, unsigned long count);

// Marks a text for the catalogue where it sits in a table and is looked up
// later with tr or screenText.
constexpr const char* textId(const char* german) { return german; }

// A text in the chosen language as the text screen and the race window's
// overlay write it: in code page 437.
std::string screenText(const char* german);

// The same between two fixed pieces: framedText(" ", "lenken", "") is " lenken".
std::string framedText(std::string_view before, const char* german, std::string_view after = "");

// The same for a text that needs a context to tell it from the same German
// text elsewhere (gettext's msgctxt): a key's name "Ende" is not the "Ende"
// that ends something.
std::string screenTextIn(const char* context, const char* german);
// The same in UTF-8, for messages and tables on the terminal.
std::string trIn(const char* context, const char* german);
constexpr const char* textIdIn(const char* /*context*/, const char* german) { return german; }

// UTF-8 in code page 437; a character the code page lacks becomes "?".
std::string cp437(std::string_view utf8);

// A code page 437 text padded with spaces to `columns` (one column a
// character); a longer one is left as it is.
std::string padded(std::string text, size_t columns);

// A text of the chosen language with every "%s" replaced, in order, by the
// values given: for the texts that hold a name, a number or a file.
std::string filled(const char* text, std::initializer_list<std::string_view> values);
