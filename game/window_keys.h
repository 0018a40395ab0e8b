// What the keys typed in the race window give: the same codes as the
// terminal's. Printable characters come from SDL's text input (as typed, in
// the keyboard's layout) and are converted to code page 437; the other keys
// come from key presses. Keypad digits count as digits whether Num Lock is on
// or not: they are taken from the key press, and the text input that Num Lock
// adds right after it is dropped. The window's own keys (full screen,
// screenshot) and the Pause key give no code. Pure: the window feeds in SDL's
// key events.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_codes.h"

// What a key press asks of the window itself, beside the codes it gives.
enum class WindowAction : uint8_t {
    none,        // nothing: the key gives its codes, if any
    fullScreen,  // Alt+Enter, F11: switch full screen
    screenshot,  // F12: save the graphics surface as a picture
    pause,       // the Pause key: for the game to pause or go on
};

struct WindowKeyReader {
    char keypadText;  // the digit the last key press was a keypad key for; 0 after any other
};

// A key press or its repeat, with SDL's keycode and modifiers: appends the
// keys it gives and returns what it asks of the window.
inline WindowAction readWindowKeyPress(WindowKeyReader& reader, int32_t keycode, uint16_t modifiers,
                               std::vector<KeyStroke>& keys) {
    reader.keypadText = 0;
    const auto plain = [&](uint8_t code) { keys.push_back({false, code}); };
    const auto extended = [&](uint8_t code) { keys.push_back({true, code}); };
    if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) {
        reader.keypadText = char('1' + (keycode - SDLK_KP_1));
        plain(uint8_t(reader.keypadText));
        return WindowAction::none;
    }
    if (keycode >= SDLK_F1 && keycode <= SDLK_F10) {
        extended(uint8_t(scanCode::f1 + (keycode - SDLK_F1)));
        return WindowAction::none;
    }
    switch (keycode) {
        case SDLK_KP_0:
            reader.keypadText = '0';
            plain('0');
            return WindowAction::none;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if ((modifiers & KMOD_ALT) != 0) return WindowAction::fullScreen;
            plain(keyEnter);
            return WindowAction::none;
        case SDLK_F11: return WindowAction::fullScreen;
        case SDLK_F12: return WindowAction::screenshot;
        case SDLK_PAUSE: return WindowAction::pause;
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
// those controls, as in the terminal.
inline void readWindowText(WindowKeyReader& reader, std::string_view utf8, std::vector<KeyStroke>& keys) {
    const char keypadText = reader.keypadText;
    reader.keypadText = 0;
    if (keypadText != 0 && utf8.size() == 1 && utf8[0] == keypadText) return;
    for (size_t i = 0; i < utf8.size();) {
        const long cp = readUtf8(utf8, i);
        if (cp < 0) {
            ++i;
            continue;
        }
        const int code = unicodeToCp437(char32_t(cp));
        if (code >= 32) keys.push_back({false, uint8_t(code)});
    }
}
