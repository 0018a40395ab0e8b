// What the keys typed in the race window give: the same codes as the
// terminal's, each with its role for the window (window.h). Printable
// characters come from SDL's text input (as typed, in the keyboard's layout)
// and are converted to code page 437; the other keys come from key presses.
// Keypad digits count as digits whether Num Lock is on or not: they are taken
// from the key press, and the text input that Num Lock adds is dropped. Each
// text input is matched to the press that typed it (PressAwaitingText), not
// to the last press: an input method gives texts late, after the next press.
// The window's own keys (full screen, screenshot) give no code, nor does the
// Pause key. A key the key file binds (key_file.h) gives its action's
// code instead, and its text input is dropped; the default keys of an action
// the file binds give nothing. The system's key repeats give nothing either:
// the window repeats held turns itself (held_keys.h). Pure: the window feeds
// in SDL's key events.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "controls/key_file.h"
#include "controls/window_key.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "race/player_keys.h"

// What a key press asks of the window itself, beside the keys it gives.
enum class WindowAction : uint8_t {
    none,        // nothing: the key gives its keys, if any
    fullScreen,  // Alt+Enter, F11: switch full screen
    screenshot,  // F12: save the graphics surface as a picture
};

// A key press whose text input has not come yet. SDL gives a press's text as
// an event of its own, after the press but not always right after it: an
// input method hands texts back late, so that another key's press (or the
// system's repeat of a held one) comes between. Each text is matched to its
// own press, so that a repeat's text (dropped) is never taken for a new
// key's, nor the other way round, and a turn typed by text is held by the
// key that typed it.
struct PressAwaitingText {
    int32_t scancode;    // the key (its place), by which a turn it types is held
    char32_t character;  // what it types without Shift (SDL's keycode), to match its text by
    bool drop;           // its text gives nothing: a repeat's, a bound key's, a keypad digit's (given by the press)
    bool keypad;         // a keypad digit or point: it types only with Num Lock on, which SDL does not always know
};

constexpr int pressesAwaitingText = 16;  // more are not waited for: the oldest go

struct WindowKeyReader {
    PressAwaitingText presses[pressesAwaitingText];  // in the order pressed
    int count;                                       // how many of presses wait
    int32_t textScancode;  // the key whose text was read last; 0 for a text without a press
};

inline bool isKeypadDigit(int32_t keycode) { return (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) || keycode == SDLK_KP_0; }

// What a key press may type as text, or 0 for nothing (a key without a
// character, Ctrl held).
inline char32_t typedCharacter(int32_t keycode, uint16_t modifiers) {
    if ((modifiers & KMOD_CTRL) != 0) return 0;
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return char32_t('1' + (keycode - SDLK_KP_1));
    switch (keycode) {
        case SDLK_KP_0: return U'0';
        case SDLK_KP_PERIOD: return U'.';
        case SDLK_KP_PLUS: return U'+';
        case SDLK_KP_MINUS: return U'-';
        case SDLK_KP_MULTIPLY: return U'*';
        case SDLK_KP_DIVIDE: return U'/';
        default: break;
    }
    if (keycode < 32 || keycode == 127 || (keycode & SDLK_SCANCODE_MASK) != 0) return 0;
    return char32_t(keycode);
}

inline char32_t lowerAscii(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

// The press that a text input belongs to, which leaves the queue: the oldest
// waiting press that types the text's first character, a keypad key only if
// no other key after it does (with Num Lock off a keypad key types nothing);
// else the oldest waiting press but a keypad key. The presses before it
// typed nothing (a dead key, a key the input method swallowed) and go too.
// False when no press waits (a text of the input method's own): the text is
// taken as typed.
inline bool takePressOfText(WindowKeyReader& reader, std::string_view utf8, PressAwaitingText& press) {
    size_t at = 0;
    const long first = readUtf8(utf8, at);
    int match = -1;
    for (int i = 0; i < reader.count; ++i) {
        const PressAwaitingText& candidate = reader.presses[i];
        if (first < 0 || lowerAscii(candidate.character) != lowerAscii(char32_t(first))) continue;
        if (match < 0 || (reader.presses[match].keypad && !candidate.keypad)) match = i;
        if (!candidate.keypad) break;
    }
    for (int i = 0; match < 0 && i < reader.count; ++i)
        if (!reader.presses[i].keypad) match = i;
    if (match < 0) {
        reader.count = 0;
        return false;
    }
    press = reader.presses[match];
    reader.count -= match + 1;
    for (int i = 0; i < reader.count; ++i) reader.presses[i] = reader.presses[i + match + 1];
    return true;
}

// A press that will give a text input waits for it.
inline void awaitText(WindowKeyReader& reader, int32_t keycode, int32_t scancode, uint16_t modifiers, bool drop) {
    const char32_t character = typedCharacter(keycode, modifiers);
    if (character == 0) return;
    if (reader.count == pressesAwaitingText) {
        for (int i = 1; i < reader.count; ++i) reader.presses[i - 1] = reader.presses[i];
        --reader.count;
    }
    reader.presses[reader.count++] = {scancode, character, drop, isKeypadDigit(keycode) || keycode == SDLK_KP_PERIOD};
}

// The action a code has by default: the players' keys, Escape, "p", Enter and
// space, "n", "m". False for every other code.
inline bool defaultActionOf(uint8_t code, KeyAction& action) {
    for (int i = 0; i < int(KeyAction::end); ++i) {
        if (playerActionCode(KeyAction(i)) == code) {
            action = KeyAction(i);
            return true;
        }
    }
    switch (code) {
        case keyEscape: action = KeyAction::end; return true;
        case 'p': action = KeyAction::pause; return true;
        case keyEnter:
        case keySpace: action = KeyAction::go; return true;
        case 'n': action = KeyAction::next; return true;
        case 'm': action = KeyAction::mute; return true;
        default: return false;
    }
}

inline KeyRole roleOf(KeyAction action) {
    switch (action) {
        case KeyAction::end: return KeyRole::end;
        case KeyAction::pause: return KeyRole::pause;
        case KeyAction::go: return KeyRole::go;
        case KeyAction::next: return KeyRole::next;
        case KeyAction::mute: return KeyRole::mute;
        default: return KeyRole::plain;
    }
}

// A code typed by a key of its own default: with its role, or nothing when
// the key file has moved its action to other keys.
inline void appendDefaultKey(const KeyBindings& bindings, KeyStroke code, std::vector<WindowKey>& keys) {
    KeyAction action{};
    if (!code.extended && defaultActionOf(code.code, action)) {
        if (bindings.rebound[int(action)]) return;
        keys.push_back({roleOf(action), true, code, false});
        return;
    }
    keys.push_back({KeyRole::plain, true, code, false});
}

// A key the key file binds: its action's code and role, or the window's own action.
inline WindowAction appendBoundKey(KeyAction action, std::vector<WindowKey>& keys) {
    uint8_t code = playerActionCode(action);
    switch (action) {
        case KeyAction::fullScreen: return WindowAction::fullScreen;
        case KeyAction::screenshot: return WindowAction::screenshot;
        case KeyAction::end: code = keyEscape; break;
        case KeyAction::pause: code = 'p'; break;
        case KeyAction::go: code = keyEnter; break;
        case KeyAction::next: code = 'n'; break;
        case KeyAction::mute: code = 'm'; break;
        default: break;
    }
    keys.push_back({roleOf(action), true, plainKey(code), false});
    return WindowAction::none;
}

// The key file's binding of a key press, looked up by the key's place first.
inline const BoundKey* boundKeyOf(const KeyBindings& bindings, int32_t keycode, int32_t scancode) {
    for (const bool byPosition : {true, false})
        for (const BoundKey& bound : bindings.keys)
            if (bound.byPosition == byPosition && bound.key == (byPosition ? scancode : keycode)) return &bound;
    return nullptr;
}

// A key press, with SDL's keycode, scancode and modifiers, and whether it is
// the system's repeat: appends the keys it gives and returns what it asks of
// the window.
inline WindowAction readWindowKeyPress(WindowKeyReader& reader, const KeyBindings& bindings, int32_t keycode,
                                       int32_t scancode, uint16_t modifiers, bool repeat,
                                       std::vector<WindowKey>& keys) {
    if (repeat) {
        awaitText(reader, keycode, scancode, modifiers, true);
        return WindowAction::none;
    }
    const bool rebound = bindings.rebound[int(KeyAction::fullScreen)];
    if ((keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0 && !rebound)
        return WindowAction::fullScreen;
    if (const BoundKey* bound = boundKeyOf(bindings, keycode, scancode)) {
        awaitText(reader, keycode, scancode, modifiers, true);
        return appendBoundKey(bound->action, keys);
    }
    const bool keypadDigit = isKeypadDigit(keycode);
    awaitText(reader, keycode, scancode, modifiers, keypadDigit);
    const auto plain = [&](uint8_t code) { appendDefaultKey(bindings, plainKey(code), keys); };
    const auto extended = [&](uint8_t code) { appendDefaultKey(bindings, extendedKey(code), keys); };
    const auto own = [&](KeyAction action, WindowAction asked) {
        return bindings.rebound[int(action)] ? WindowAction::none : asked;
    };
    if (keypadDigit) {
        plain(uint8_t(keycode == SDLK_KP_0 ? '0' : '1' + (keycode - SDLK_KP_1)));
        return WindowAction::none;
    }
    if (keycode >= SDLK_F1 && keycode <= SDLK_F10) {
        extended(uint8_t(scanCode::f1 + (keycode - SDLK_F1)));
        return WindowAction::none;
    }
    switch (keycode) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: plain(keyEnter); return WindowAction::none;
        case SDLK_F11: return own(KeyAction::fullScreen, WindowAction::fullScreen);
        case SDLK_F12: return own(KeyAction::screenshot, WindowAction::screenshot);
        case SDLK_PAUSE:
            if (!bindings.rebound[int(KeyAction::pause)]) keys.push_back({KeyRole::pause, false, {}, false});
            return WindowAction::none;
        case SDLK_ESCAPE: plain(keyEscape); return WindowAction::none;
        case SDLK_BACKSPACE: plain(keyBackspace); return WindowAction::none;
        case SDLK_TAB: plain(keyTab); return WindowAction::none;
        case SDLK_UP: extended(scanCode::up); return WindowAction::none;
        case SDLK_DOWN: extended(scanCode::down); return WindowAction::none;
        case SDLK_LEFT: extended(scanCode::left); return WindowAction::none;
        case SDLK_RIGHT: extended(scanCode::right); return WindowAction::none;
        case SDLK_HOME: extended(scanCode::home); return WindowAction::none;
        case SDLK_END: extended(scanCode::end); return WindowAction::none;
        case SDLK_PAGEUP: extended(scanCode::pageUp); return WindowAction::none;
        case SDLK_PAGEDOWN: extended(scanCode::pageDown); return WindowAction::none;
        case SDLK_INSERT: extended(scanCode::insert); return WindowAction::none;
        case SDLK_DELETE: extended(scanCode::del); return WindowAction::none;
        default: return WindowAction::none;
    }
}

// A text input (UTF-8): appends each character code page 437 has; others are
// dropped, and so are malformed bytes. The code page's glyphs for control
// codes (a German keyboard's AltGr+Z types "←", which is 27) are not typed as
// those controls, as in the terminal. The text of a repeat, of a bound key or
// of a keypad digit is dropped whole. reader.textScancode says which key typed it.
inline void readWindowText(WindowKeyReader& reader, const KeyBindings& bindings, std::string_view utf8,
                           std::vector<WindowKey>& keys) {
    PressAwaitingText press{0, 0, false, false};
    takePressOfText(reader, utf8, press);
    reader.textScancode = press.scancode;
    if (press.drop) return;
    for (size_t i = 0; i < utf8.size();) {
        const long cp = readUtf8(utf8, i);
        if (cp < 0) {
            ++i;
            continue;
        }
        const int code = unicodeToCp437(char32_t(cp));
        if (code >= 32) appendDefaultKey(bindings, plainKey(uint8_t(code)), keys);
    }
}

// Whether a window key is a turn of one of the players: the keys the window
// repeats while they are held.
inline bool isTurnKey(const WindowKey& key) {
    if (key.role != KeyRole::plain || !key.hasCode || key.code.extended) return false;
    for (int p = 1; p <= 2; ++p)
        if (key.code.code == playerKeys[p].left || key.code.code == playerKeys[p].right) return true;
    return false;
}
