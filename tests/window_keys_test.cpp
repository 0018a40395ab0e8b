// The race window's keys: what SDL's key presses and text inputs give, as
// codes of the key queue with their roles; keypad digits once each, whether
// Num Lock is on (press and text) or off (press alone); the window's own keys
// (full screen, screenshot) give no code but their action, the Pause key no
// code but its role; the system's repeats give nothing; a key file's keys
// give their actions' codes, by key name or by place, and the default keys of
// the actions it binds give nothing.
#include "controls/window_keys.h"

#include <SDL2/SDL_keyboard.h>

#include <gtest/gtest.h>

#include "case_name.h"

#include <string>
#include <vector>

namespace {

struct WindowEvent {
    int32_t keycode;   // a key press; 0 for a text input
    uint16_t modifiers;
    const char* text;  // the text input's UTF-8
    bool repeat;       // the system's repeat of a held key
    int32_t scancode;  // the key's place; 0: where a US keyboard has the key
};

WindowEvent press(int32_t keycode, uint16_t modifiers = KMOD_NONE) { return {keycode, modifiers, "", false, 0}; }
WindowEvent repeated(int32_t keycode, uint16_t modifiers = KMOD_NONE) { return {keycode, modifiers, "", true, 0}; }
WindowEvent pressAt(int32_t keycode, SDL_Scancode place) { return {keycode, KMOD_NONE, "", false, place}; }
WindowEvent text(const char* utf8) { return {0, KMOD_NONE, utf8, false, 0}; }

struct KeysCase {
    const char* name;
    std::vector<WindowEvent> events;
    // Codes, "x" before an extended key's scan code, then the role's letter
    // (e end, p pause, g go, n next, m mute; none for a plain key), one
    // space after each; "pause" for the Pause key, which has no code.
    std::string keys;
    std::string actions = "";  // what the presses asked of the window: F full screen, S screenshot
    const char* keyFile = "";  // the key file in force
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

std::string shown(const WindowKey& key) {
    static const char roles[] = {'\0', 'e', 'p', 'g', 'n', 'm', 'S', 'A'};
    if (!key.hasCode) return key.role == KeyRole::pause ? "pause" : "?";
    std::string out = key.code.extended ? "x" : "";
    out += std::to_string(key.code.code);
    if (key.role != KeyRole::plain) out += roles[int(key.role)];
    return out;
}

std::string feed(const std::vector<WindowEvent>& events, const KeyBindings& bindings, std::string& actions) {
    WindowKeyReader reader{};
    std::vector<WindowKey> keys;
    actions.clear();
    for (const WindowEvent& event : events) {
        if (event.keycode != 0) {
            const size_t before = keys.size();
            const int32_t place = event.scancode != 0 ? event.scancode : SDL_GetScancodeFromKey(event.keycode);
            const WindowAction action =
                readWindowKeyPress(reader, bindings, event.keycode, place, event.modifiers, event.repeat, keys);
            if (action != WindowAction::none) {
                actions += action == WindowAction::fullScreen ? 'F' : 'S';
                EXPECT_EQ(keys.size(), before) << "a key of the window's own gave a code";
            }
        } else {
            readWindowText(reader, bindings, event.text, keys);
        }
    }
    std::string out;
    for (const WindowKey& key : keys) out += shown(key) + ' ';
    return out;
}

class WindowKeysTest : public testing::TestWithParam<KeysCase> {};


TEST_P(WindowKeysTest, Codes) {
    const KeysCase& c = GetParam();
    KeyBindings bindings{};
    std::string message;
    ASSERT_TRUE(readKeyFile(c.keyFile, bindings, message)) << message;
    std::string actions;
    EXPECT_EQ(feed(c.events, bindings, actions), c.keys);
    EXPECT_EQ(actions, c.actions);
}

INSTANTIATE_TEST_SUITE_P(Presses, WindowKeysTest, testing::Values(
    // A printable key gives its character through the text input alone.
    KeysCase{"LetterByText", {press(SDLK_a), text("a"), press(SDLK_a, KMOD_LSHIFT), text("A")}, "97 65 "},
    KeysCase{"ControlKeys", {press(SDLK_ESCAPE), press(SDLK_RETURN), press(SDLK_KP_ENTER), press(SDLK_BACKSPACE),
                             press(SDLK_TAB)}, "27e 13g 13g 8 9 "},
    // The letters and the space the window has roles for; in capitals they are plain keys.
    KeysCase{"RolesOfLetters", {text("p"), text(" "), text("n"), text("m"), text("P"), text("N"), text("M")},
             "112p 32g 110n 109m 80 78 77 "},
    KeysCase{"CursorKeys", {press(SDLK_UP), press(SDLK_LEFT), press(SDLK_RIGHT), press(SDLK_DOWN), press(SDLK_HOME),
                            press(SDLK_END), press(SDLK_PAGEUP), press(SDLK_PAGEDOWN), press(SDLK_INSERT),
                            press(SDLK_DELETE)}, "x72 x75 x77 x80 x71 x79 x73 x81 x82 x83 "},
    KeysCase{"FunctionKeys", {press(SDLK_F1), press(SDLK_F2), press(SDLK_F9), press(SDLK_F10)}, "x59 x60 x67 x68 "},
    KeysCase{"FullScreen", {press(SDLK_F11), press(SDLK_RETURN, KMOD_LALT), press(SDLK_RETURN, KMOD_RALT),
                            press(SDLK_KP_ENTER, KMOD_LALT)}, "", "FFFF"},
    // F12 saves a picture; the Pause key has no code, only its role.
    KeysCase{"ScreenshotAndPause", {press(SDLK_F12), press(SDLK_PAUSE), press(SDLK_F12, KMOD_LSHIFT)}, "pause ", "SS"},
    // The system's repeats of a held key give nothing, nor does their text.
    KeysCase{"RepeatsIgnored", {press(SDLK_a), text("a"), repeated(SDLK_a), text("a"), repeated(SDLK_a), text("a"),
                                repeated(SDLK_F11), repeated(SDLK_F12), repeated(SDLK_PAUSE), repeated(SDLK_ESCAPE),
                                press(SDLK_d), text("d")}, "97 100 "},
    KeysCase{"KeypadRepeatsIgnored", {press(SDLK_KP_4, KMOD_NUM), text("4"), repeated(SDLK_KP_4, KMOD_NUM), text("4"),
                                      repeated(SDLK_KP_6)}, "52 "},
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
    // Only the one text of the press is its echo.
    KeysCase{"SecondTextKept", {press(SDLK_KP_4, KMOD_NUM), text("4"), text("4")}, "52 52 "},
    KeysCase{"OtherTextKept", {press(SDLK_KP_4), text("5")}, "52 53 "},
    KeysCase{"KeypadOperatorsByText", {press(SDLK_KP_PLUS), text("+"), press(SDLK_KP_MINUS), text("-"),
                                       press(SDLK_KP_PERIOD, KMOD_NUM), text(".")}, "43 45 46 "}), caseName);

// Two keys held: the system repeats the first, then the second once it is
// pressed; each text belongs to its own press, also when the texts come late
// (an input method), after the next press or the next repeat.
INSTANTIATE_TEST_SUITE_P(HeldTogether, WindowKeysTest, testing::Values(
    KeysCase{"TextsInStep", {press(SDLK_a), text("a"), repeated(SDLK_a), text("a"), press(SDLK_6), text("6"),
                             repeated(SDLK_6), text("6")}, "97 54 "},
    KeysCase{"SecondPressBeforeARepeatsText", {press(SDLK_a), text("a"), repeated(SDLK_a), press(SDLK_6), text("a"),
                                               text("6"), repeated(SDLK_6), text("6")}, "97 54 "},
    KeysCase{"ARepeatBeforeTheSecondPressText", {press(SDLK_a), text("a"), press(SDLK_6), repeated(SDLK_a), text("6"),
                                                 text("a")}, "97 54 "},
    KeysCase{"TextsBunchedAfterThePresses", {press(SDLK_a), repeated(SDLK_a), repeated(SDLK_a), press(SDLK_d), text("a"),
                                             text("a"), text("a"), text("d")}, "97 100 "},
    KeysCase{"KeypadAfterRepeats", {press(SDLK_a), text("a"), repeated(SDLK_a), press(SDLK_KP_6, KMOD_NUM), text("a"),
                                    text("6"), repeated(SDLK_KP_6, KMOD_NUM), text("6")}, "97 54 "},
    KeysCase{"KeypadFirst", {press(SDLK_KP_6, KMOD_NUM), repeated(SDLK_KP_6, KMOD_NUM), press(SDLK_a), text("6"),
                             text("6"), text("a"), repeated(SDLK_a), text("a")}, "54 97 "},
    // Num Lock on but SDL not knowing it (the lock switched elsewhere): the keypad's texts still go.
    KeysCase{"KeypadTextNumLockUnknown", {press(SDLK_KP_6), text("6"), repeated(SDLK_KP_6), text("6"), press(SDLK_a),
                                          repeated(SDLK_KP_6), text("a"), text("6")}, "54 97 "},
    // A press that typed nothing (a dead key) is passed over by the next text that is another key's.
    KeysCase{"DeadKeyPassedOver", {press(SDLK_CARET), press(SDLK_e), text("\xC3\xA9"), press(SDLK_a), text("a"),
                                   repeated(SDLK_a), text("a"), press(SDLK_6), repeated(SDLK_a), text("6"), text("a")},
             "130 97 54 "}), caseName);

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

// A US keyboard: y in the top row, z where the German keyboard has y.
constexpr const char* usKeys = "player1.slower = Z\n";
// A French keyboard by the keys' places: a and q, w and z swap.
constexpr const char* placedKeys =
    "player1.left = pos:A\nplayer1.faster = pos:W\nplayer1.slower = pos:Z\n";

INSTANTIATE_TEST_SUITE_P(KeyFile, WindowKeysTest, testing::Values(
    KeysCase{"NoFileKeepsTheDefaults", {press(SDLK_z), text("z"), press(SDLK_y), text("y")}, "122 121 "},
    // The bound key types the action's code and its own text is dropped; the
    // default key of the action gives nothing any more.
    KeysCase{"BoundByName", {press(SDLK_z), text("z"), press(SDLK_y), text("y"), press(SDLK_a), text("a")}, "121 97 ",
             "", usKeys},
    KeysCase{"BoundKeyWithShift", {press(SDLK_z, KMOD_LSHIFT), text("Z")}, "121 ", "", usKeys},
    // AZERTY: the key where a US keyboard has A types q, the one where it has Q types a.
    KeysCase{"BoundByPlace", {pressAt(SDLK_q, SDL_SCANCODE_A), text("q"), pressAt(SDLK_a, SDL_SCANCODE_Q), text("a"),
                              pressAt(SDLK_z, SDL_SCANCODE_W), text("z"), pressAt(SDLK_w, SDL_SCANCODE_Z), text("w"),
                              pressAt(SDLK_d, SDL_SCANCODE_D), text("d")}, "97 119 121 100 ", "", placedKeys},
    // A key bound by place wins over one bound by name.
    KeysCase{"PlaceBeforeName", {pressAt(SDLK_q, SDL_SCANCODE_A), text("q")}, "97 ", "",
             "player1.shield = Q\nplayer1.left = pos:A\n"},
    KeysCase{"SeveralKeysForAnAction", {press(SDLK_LEFT), press(SDLK_j), text("j"), press(SDLK_KP_4), text("4")}, "52 52 ",
             "", "player2.left = Left\nplayer2.left = J\n"},
    // The window's own keys moved: the defaults give nothing; the bound keys act with their roles.
    KeysCase{"WindowKeysBound", {press(SDLK_ESCAPE), press(SDLK_q), text("q"), press(SDLK_F11), press(SDLK_F5),
                                 press(SDLK_PAUSE), text("p"), press(SDLK_SPACE), text(" "), press(SDLK_F12),
                                 press(SDLK_F6)},
             "27e 112p ", "FS",
             "window.end = Q\nwindow.fullscreen = F5\nwindow.pause = Space\nwindow.screenshot = F6\n"},
    KeysCase{"GoNextMuteBound", {press(SDLK_RETURN), text(" "), press(SDLK_g), press(SDLK_n), text("n"), press(SDLK_h),
                                 text("m"), press(SDLK_j)},
             "13g 110n 109m ", "", "window.go = G\nwindow.next = H\nwindow.mute = J\n"},
    // A bound key overrides the window's own use of it.
    KeysCase{"BindingWinsOverADefault", {press(SDLK_F11), press(SDLK_ESCAPE)}, "97 27e ", "",
             "player1.left = F11\n"},
    KeysCase{"AltEnterOnceFullScreenMoved", {press(SDLK_RETURN, KMOD_LALT)}, "13g ", "", "window.fullscreen = F5\n"}),
    caseName);

// A turn typed by a late text is held by the key that typed it, so that
// letting that key go stops it.
TEST(WindowKeys, ATextSaysItsKey) {
    KeyBindings bindings{};
    WindowKeyReader reader{};
    std::vector<WindowKey> keys;
    readWindowKeyPress(reader, bindings, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, false, keys);
    readWindowKeyPress(reader, bindings, SDLK_6, SDL_SCANCODE_6, KMOD_NONE, false, keys);
    readWindowKeyPress(reader, bindings, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true, keys);
    readWindowText(reader, bindings, "a", keys);
    EXPECT_EQ(reader.textScancode, SDL_SCANCODE_A);
    readWindowText(reader, bindings, "6", keys);
    EXPECT_EQ(reader.textScancode, SDL_SCANCODE_6);
    readWindowText(reader, bindings, "a", keys);
    EXPECT_EQ(reader.textScancode, SDL_SCANCODE_A);
    readWindowText(reader, bindings, "x", keys);
    EXPECT_EQ(reader.textScancode, 0);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[2].code.code, 'x');
}

TEST(WindowKeys, TurnKeysAreThePlayersLeftAndRight) {
    KeyBindings bindings{};
    std::string held;
    for (const char* typed : {"a", "d", "4", "6", "w", "y", "s", "2", "8", "5", "A", "p"}) {
        WindowKeyReader reader{};
        std::vector<WindowKey> keys;
        readWindowText(reader, bindings, typed, keys);
        for (const WindowKey& key : keys)
            if (isTurnKey(key)) held += char(key.code.code);
    }
    EXPECT_EQ(held, "ad46");
    EXPECT_FALSE(isTurnKey({KeyRole::plain, true, extendedKey('a'), false}));
}

}  // namespace
