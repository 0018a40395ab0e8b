// The race window's keys: what SDL's key presses and text inputs give, as
// codes of the key queue; keypad digits once each, whether Num Lock is on
// (press and text) or off (press alone); the window's own keys (full screen,
// screenshot) and the Pause key give no code but their action.
#include "game/window_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WindowEvent {
    int32_t keycode;   // a key press; 0 for a text input
    uint16_t modifiers;
    const char* text;  // the text input's UTF-8
};

WindowEvent press(int32_t keycode, uint16_t modifiers = KMOD_NONE) { return {keycode, modifiers, ""}; }
WindowEvent text(const char* utf8) { return {0, KMOD_NONE, utf8}; }

struct KeysCase {
    const char* name;
    std::vector<WindowEvent> events;
    std::string keys;    // codes, "x" before an extended key's scan code, one space after each
    std::string actions = "";  // what the presses asked of the window: F full screen, S screenshot, P pause
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

std::string feed(const std::vector<WindowEvent>& events, std::string& actions) {
    WindowKeyReader reader{};
    std::vector<KeyStroke> keys;
    actions.clear();
    for (const WindowEvent& event : events) {
        if (event.keycode != 0) {
            const size_t before = keys.size();
            const WindowAction action = readWindowKeyPress(reader, event.keycode, event.modifiers, keys);
            if (action != WindowAction::none) {
                actions += action == WindowAction::fullScreen ? 'F' : action == WindowAction::screenshot ? 'S' : 'P';
                EXPECT_EQ(keys.size(), before) << "a key of the window's own gave a code";
            }
        } else {
            readWindowText(reader, event.text, keys);
        }
    }
    std::string out;
    for (const KeyStroke& key : keys) {
        if (key.extended) out += 'x';
        out += std::to_string(key.code);
        out += ' ';
    }
    return out;
}

class WindowKeysTest : public testing::TestWithParam<KeysCase> {};

std::string caseName(const testing::TestParamInfo<KeysCase>& info) { return info.param.name; }

TEST_P(WindowKeysTest, Codes) {
    const KeysCase& c = GetParam();
    std::string actions;
    EXPECT_EQ(feed(c.events, actions), c.keys);
    EXPECT_EQ(actions, c.actions);
}

INSTANTIATE_TEST_SUITE_P(Presses, WindowKeysTest, testing::Values(
    // A printable key gives its character through the text input alone.
    KeysCase{"LetterByText", {press(SDLK_a), text("a"), press(SDLK_a, KMOD_LSHIFT), text("A")}, "97 65 "},
    KeysCase{"ControlKeys", {press(SDLK_ESCAPE), press(SDLK_RETURN), press(SDLK_KP_ENTER), press(SDLK_BACKSPACE),
                             press(SDLK_TAB)}, "27 13 13 8 9 "},
    KeysCase{"CursorKeys", {press(SDLK_UP), press(SDLK_LEFT), press(SDLK_RIGHT), press(SDLK_DOWN), press(SDLK_HOME),
                            press(SDLK_END), press(SDLK_PAGEUP), press(SDLK_PAGEDOWN), press(SDLK_INSERT),
                            press(SDLK_DELETE)}, "x72 x75 x77 x80 x71 x79 x73 x81 x82 x83 "},
    KeysCase{"FunctionKeys", {press(SDLK_F1), press(SDLK_F2), press(SDLK_F9), press(SDLK_F10)}, "x59 x60 x67 x68 "},
    KeysCase{"FullScreen", {press(SDLK_F11), press(SDLK_RETURN, KMOD_LALT), press(SDLK_RETURN, KMOD_RALT),
                            press(SDLK_KP_ENTER, KMOD_LALT)}, "", "FFFF"},
    // F12 saves a picture and Pause pauses: neither reaches the key queue.
    KeysCase{"ScreenshotAndPause", {press(SDLK_F12), press(SDLK_PAUSE), press(SDLK_F12, KMOD_LSHIFT)}, "", "SPS"},
    KeysCase{"KeysWithoutCode", {press(SDLK_LSHIFT), press(SDLK_LALT), press(SDLK_NUMLOCKCLEAR), press(SDLK_c, KMOD_LCTRL),
                                 press(SDLK_F13), press(SDLK_KP_PERIOD)}, ""}), caseName);

INSTANTIATE_TEST_SUITE_P(Keypad, WindowKeysTest, testing::Values(
    // Num Lock off: the press alone. Player 2's keys.
    KeysCase{"NumLockOff", {press(SDLK_KP_4), press(SDLK_KP_6), press(SDLK_KP_8), press(SDLK_KP_2), press(SDLK_KP_5),
                            press(SDLK_KP_0), press(SDLK_KP_1), press(SDLK_KP_9)}, "52 54 56 50 53 48 49 57 "},
    // Num Lock on: press and text; the text is dropped, also on repeats.
    KeysCase{"NumLockOn", {press(SDLK_KP_4, KMOD_NUM), text("4"), press(SDLK_KP_4, KMOD_NUM), text("4"),
                           press(SDLK_KP_0, KMOD_NUM), text("0")}, "52 52 48 "},
    // A digit typed on the main row after a keypad key without text.
    KeysCase{"MainRowAfterKeypad", {press(SDLK_KP_4), press(SDLK_4), text("4")}, "52 52 "},
    // Only the one text right after the press is its echo.
    KeysCase{"SecondTextKept", {press(SDLK_KP_4, KMOD_NUM), text("4"), text("4")}, "52 52 "},
    KeysCase{"OtherTextKept", {press(SDLK_KP_4), text("5")}, "52 53 "},
    KeysCase{"KeypadOperatorsByText", {press(SDLK_KP_PLUS), text("+"), press(SDLK_KP_MINUS), text("-"),
                                       press(SDLK_KP_PERIOD, KMOD_NUM), text(".")}, "43 45 46 "}), caseName);

INSTANTIATE_TEST_SUITE_P(Texts, WindowKeysTest, testing::Values(
    KeysCase{"GermanLetters", {text("\xC3\xA4"), text("\xC3\xB6"), text("\xC3\xBC"), text("\xC3\x84"), text("\xC3\x9F")},
             "132 148 129 142 225 "},
    KeysCase{"DegreeSign", {text("\xC2\xB0")}, "248 "},
    // Characters code page 437 lacks are dropped, the others of the same text kept.
    KeysCase{"NotInCodePage", {text("\xE2\x82\xAC"), text("a\xC3\xA9\xE2\x82\xAC" "b")}, "97 130 98 "},
    KeysCase{"Malformed", {text("\xC3"), text("\xA4" "c")}, "99 "},
    KeysCase{"Overlong", {text("\xC1\x81" "b")}, "98 "},
    // Arrows and faces are the code page's glyphs of control codes: "\u2190" would be Escape.
    KeysCase{"ControlGlyphsDropped", {text("\xE2\x86\x90"), text("\xE2\x98\xBA" "a\xE2\x86\x92")}, "97 "},
    KeysCase{"SeveralCharacters", {text("4a")}, "52 97 "}), caseName);

}  // namespace
