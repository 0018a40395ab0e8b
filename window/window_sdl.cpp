// The race window (SDL2): shows the graphics surface in the 16-colour palette,
// scaled by whole pixels with the 4:3 picture kept, with the race overlay
// over it, and hands the keys typed in it to the game's key handler; its own
// keys switch full screen and save screenshots. SDL's video runs only while
// the window is open, and SDL installs no signal handlers: the terminal keeps
// SIGINT and SIGTERM.
// Frames are drawn only when the surface, the overlay or the window has
// changed, so a waiting race costs next to no processor time. Full screen is
// the window manager's; with no window manager that does it (a bare X server)
// the window covers the display itself.
// The game controllers and the sound run with the window: its event pump
// hands the controllers their events (gamepad.h). The system's key repeats are ignored: the turn keys held
// down repeat each on its own (held_keys.h), so that both players can hold a
// turn at once.
#include "window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "window/display_lost.h"
#include "controls/gamepad.h"
#include "controls/held_keys.h"
#include "controls/key_file.h"
#include "overlay/race_overlay.h"
#include "window/screenshot.h"
#include "sound/sound.h"
#include "controls/window_keys.h"
#include "platform/graphics.h"
#include "platform/key_queue.h"
#include "platform/texts.h"

namespace {

constexpr const char* windowTitle = "Quirlzug 360\xC2\xB0";  // UTF-8 degree sign
constexpr int decorationWidth = 32;   // kept free of the desktop's width for the frame
constexpr int decorationHeight = 64;  // and of its height, for the title bar
constexpr double titleNoteMillis = 5000;  // how long a note stays in the title
constexpr double settleMillis = 250;      // after an event, one more look: SDL finishes focus changes late

struct RaceWindow {
    bool videoStarted;                             // SDL's video subsystem is initialised
    SDL_Window* window;                            // null while no window is open
    SDL_Renderer* renderer;                        // scales the picture into the window
    SDL_Texture* texture;                          // the surface in ARGB, streamed
    uint8_t shown[screenHeight][screenWidth];      // the colour codes last presented
    bool redraw;                                   // the next present draws even an unchanged surface
    double frameMillis;                            // the display's refresh interval, at least 1000 / 60
    WindowKeyReader keys;                          // the presses waiting for their text input
    HeldKeys held;                                 // the turn keys held down, repeating
    uint32_t overlayShown;                         // the overlay's version last presented
    WindowKeyHandler keyHandler;                   // where the keys go; kept from window to window
    bool fullScreen;                               // the user wants full screen; kept from window to window
    bool ownFullScreen;                            // the window covers the display itself, without a window manager
    SDL_Rect windowed;                             // the window's place before it covered the display itself
    int eventFd;                                   // the X connection, readable when events come; -1 if none
    double titleNoteUntil;                         // when the note in the title runs out (nowMillis); 0 for none
    double settleUntil;                            // when to look again after the last event; 0 for none
    std::string titleText;                         // what the title says for good, after the game's name
    std::string titleNote;                         // what it says for a few seconds after that
    std::string whyNotOpen;                        // why the last windowOpen failed
};

RaceWindow race{};

// The largest whole-number scale at which the window fits on its display.
int fittingScale(int display) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
    const int scale = std::min((usable.w - decorationWidth) / screenWidth, (usable.h - decorationHeight) / screenHeight);
    return std::max(scale, 1);
}

void updateFrameMillis() {
    race.frameMillis = 1000.0 / 60.0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(race.window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        race.frameMillis = std::max(race.frameMillis, 1000.0 / mode.refresh_rate);
}

// Whole-pixel steps once the window holds the whole picture; below that the
// picture shrinks to fit, so none of it is cut off.
void updateScaling() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(race.renderer, &width, &height);
    SDL_RenderSetIntegerScale(race.renderer, width >= screenWidth && height >= screenHeight ? SDL_TRUE : SDL_FALSE);
    race.redraw = true;
}

// Whether the renderer's OpenGL draws with the processor (Mesa's llvmpipe and
// the like, in virtual machines and virtual displays): SDL's own software
// renderer then costs several times less for each frame.
bool drawsWithProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    GetString getString = nullptr;
    void* function = SDL_GL_GetProcAddress("glGetString");
    if (function == nullptr) return false;
    std::memcpy(&getString, &function, sizeof getString);
    const auto* name = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
    if (name == nullptr) return false;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, software) != nullptr) return true;
    return false;
}

// The best renderer SDL has, unless it draws with the processor and no
// renderer was asked for by name (SDL_RENDER_DRIVER).
SDL_Renderer* createRenderer() {
    SDL_Renderer* renderer = SDL_CreateRenderer(race.window, -1, 0);
    if (renderer == nullptr || SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr || !drawsWithProcessor(renderer))
        return renderer;
    SDL_DestroyRenderer(renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(race.window, -1, SDL_RENDERER_SOFTWARE);
    return renderer != nullptr ? renderer : SDL_CreateRenderer(race.window, -1, 0);
}

bool createTexture() {
    race.texture = SDL_CreateTexture(race.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screenWidth,
                                     screenHeight);
    if (race.texture == nullptr) return false;
    SDL_SetTextureScaleMode(race.texture, SDL_ScaleModeNearest);
    race.redraw = true;
    return true;
}

// The window's X display and X window; false for other video drivers.
bool onX11(Display*& display, Window& xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(race.window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return true;
}

// Whether a window manager that can show windows in full screen runs (one
// that announces itself as the desktop's standard asks). Without one, SDL's
// full screen asks nobody and only believes the window covers the display.
bool windowManagerDoesFullScreen() {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!onX11(display, xwindow)) return true;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

// Full screen as race.fullScreen asks.
void applyFullScreen() {
    if (windowManagerDoesFullScreen()) {
        SDL_SetWindowFullscreen(race.window, race.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    } else if (race.fullScreen && !race.ownFullScreen) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(race.window), 0), &bounds) != 0) return;
        SDL_GetWindowPosition(race.window, &race.windowed.x, &race.windowed.y);
        SDL_GetWindowSize(race.window, &race.windowed.w, &race.windowed.h);
        SDL_SetWindowBordered(race.window, SDL_FALSE);
        SDL_SetWindowPosition(race.window, bounds.x, bounds.y);
        SDL_SetWindowSize(race.window, bounds.w, bounds.h);
        race.ownFullScreen = true;
    } else if (!race.fullScreen && race.ownFullScreen) {
        SDL_SetWindowBordered(race.window, SDL_TRUE);
        SDL_SetWindowSize(race.window, race.windowed.w, race.windowed.h);
        SDL_SetWindowPosition(race.window, race.windowed.x, race.windowed.y);
        race.ownFullScreen = false;
    }
    updateScaling();
}

void toggleFullScreen() {
    race.fullScreen = !race.fullScreen;
    applyFullScreen();
}

// The title: the game's name, what the game has it say, and a note for a few
// seconds. SDL's X11 title in UTF-8 goes through the C library's locale,
// which the game leaves at "C": characters beyond Latin-1 would keep the old
// title, so the UTF-8 title is set here too.
void setTitle(const std::string& note) {
    std::string title = windowTitle;
    for (const std::string* part : {static_cast<const std::string*>(&race.titleText), &note})
        if (!part->empty()) title += " \xE2\x80\x93 " + *part;
    race.titleNote = note;
    SDL_SetWindowTitle(race.window, title.c_str());
    Display* display = nullptr;
    Window xwindow = 0;
    if (onX11(display, xwindow)) {
        XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XFlush(display);
    }
    race.titleNoteUntil = note.empty() ? 0 : nowMillis() + titleNoteMillis;
}

void takeScreenshot() {
    const Screenshot shot = saveScreenshot();
    setTitle(filled(shot.saved ? tr("Bild gespeichert: %s") : tr("Bild nicht gespeichert: %s"), {shot.saved ? shot.name : shot.why}));
}

void passOn(const WindowKey& key) {
    if (race.keyHandler != nullptr) {
        race.keyHandler(key);
    } else if (key.hasCode) {
        postKey(key.code);
    }
}

// The keys of a press or of its text input, typed by the key `scancode` (0:
// none known); a turn among them is held by that key from now on.
void passOn(const std::vector<WindowKey>& keys, int32_t scancode) {
    for (const WindowKey& key : keys) {
        if (scancode != 0 && isTurnKey(key)) holdKey(race.held, scancode, key.code.code, nowMillis());
        passOn(key);
    }
}

void repeatHeldTurns() {
    if (race.held.count == 0) return;
    std::vector<uint8_t> codes;
    repeatHeldKeys(race.held, nowMillis(), codes);
    for (const uint8_t code : codes) passOn(WindowKey{KeyRole::plain, true, plainKey(code), true});
}

void onWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: updateScaling(); break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: updateFrameMillis(); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: race.redraw = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            releaseAllKeys(race.held);
            race.keys = {};
            break;
        default: break;
    }
}

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Why SDL's video gives no window (`sdlWhy`, in SDL's words), as far as the
// environment tells: SDL itself falls back to drivers that show nothing.
std::string whyNoVideo(const std::string& sdlWhy) {
    if (isSet("SDL_VIDEODRIVER")) return "SDL_VIDEODRIVER=" + std::string(std::getenv("SDL_VIDEODRIVER")) + ": " + sdlWhy;
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) return tr("DISPLAY ist nicht gesetzt (keine Anzeige für das Fenster)");
    if (isSet("DISPLAY")) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return filled(tr("keine X-Anzeige antwortet unter DISPLAY=%s"), {std::getenv("DISPLAY")});
        XCloseDisplay(display);
    }
    return "SDL: " + sdlWhy;
}

bool openWindow() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");  // full screen stays while the terminal has the focus
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    race.videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!race.videoStarted) {
        race.whyNotOpen = whyNoVideo(SDL_GetError());
        return false;
    }
    watchForLostDisplay();
    // SDL falls back to drivers that show nothing anywhere.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        race.whyNotOpen = whyNoVideo(filled(tr("sein Videotreiber \"%s\" zeigt kein Fenster"), {driver != nullptr ? driver : ""}));
        return false;
    }
    const int scale = fittingScale(0);
    race.window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth * scale,
                                   screenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (race.window == nullptr) {
        race.whyNotOpen = "SDL: " + std::string(SDL_GetError());
        return false;
    }
    race.renderer = createRenderer();
    if (race.renderer == nullptr || SDL_RenderSetLogicalSize(race.renderer, screenWidth, screenHeight) != 0 ||
        !createTexture()) {
        race.whyNotOpen = "SDL: " + std::string(SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(race.window, screenWidth / 4, screenHeight / 4);
    race.ownFullScreen = false;
    if (race.fullScreen) applyFullScreen();
    updateScaling();
    updateFrameMillis();
    race.keys = {};
    releaseAllKeys(race.held);
    race.overlayShown = raceOverlay.version - 1;
    race.titleNoteUntil = 0;
    race.settleUntil = 0;
    Display* display = nullptr;
    Window xwindow = 0;
    race.eventFd = onX11(display, xwindow) ? ConnectionNumber(display) : -1;
    SDL_StartTextInput();
    SDL_RaiseWindow(race.window);
    if (!race.titleText.empty()) setTitle("");
    gamepadsStart(passOn);
    soundStart();
    return true;
}

}  // namespace

bool windowOpen() {
    if (race.window != nullptr) return true;
    // What SDL and the libraries below it print while looking for a display
    // would land in the terminal that shows the text screen.
    std::fflush(stderr);
    const int savedStderr = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 2);
        close(null);
    }
    const bool opened = openWindow();
    if (savedStderr >= 0) {
        dup2(savedStderr, 2);
        close(savedStderr);
    }
    if (!opened) windowClose();
    return opened;
}

namespace {

// The window itself goes, at once; what runs with it (SDL, the controllers,
// the sound) goes with windowClose. The user's close button takes the window
// away first, so that the game takes in the keys typed until then, and only
// those, before it stops the rest, which takes its time.
void destroyWindow() {
    if (race.texture != nullptr) SDL_DestroyTexture(race.texture);
    if (race.renderer != nullptr) SDL_DestroyRenderer(race.renderer);
    if (race.window != nullptr) SDL_DestroyWindow(race.window);
    race.texture = nullptr;
    race.renderer = nullptr;
    race.window = nullptr;
    race.ownFullScreen = false;
    race.eventFd = -1;
}

}  // namespace

void windowClose() {
    destroyWindow();
    soundStop();
    gamepadsStop();
    if (race.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    race.videoStarted = false;
}

bool windowIsOpen() { return race.window != nullptr; }

const std::string& windowOpenError() { return race.whyNotOpen; }


void windowPresent() {
    if (race.window == nullptr) return;
    if (!race.redraw && race.overlayShown == raceOverlay.version &&
        std::memcmp(race.shown, surface.pixels, sizeof race.shown) == 0)
        return;
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(race.texture, nullptr, &texels, &pitch) != 0) return;
    std::memcpy(race.shown, surface.pixels, sizeof race.shown);
    for (int y = 0; y < screenHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + ptrdiff_t(y) * pitch);
        for (int x = 0; x < screenWidth; ++x) row[x] = 0xFF000000u | vgaPalette[race.shown[y][x] & 15];
    }
    drawRaceOverlay(static_cast<uint8_t*>(texels), pitch);
    race.overlayShown = raceOverlay.version;
    SDL_UnlockTexture(race.texture);
    SDL_SetRenderDrawColor(race.renderer, 0, 0, 0, 255);
    SDL_RenderClear(race.renderer);
    SDL_RenderCopy(race.renderer, race.texture, nullptr, nullptr);
    SDL_RenderPresent(race.renderer);
    race.redraw = false;
}

bool windowPumpEvents() {
    if (race.window == nullptr) return true;
    std::vector<WindowKey> keys;
    SDL_Event event;
    const double now = nowMillis();
    if (race.titleNoteUntil != 0 && now >= race.titleNoteUntil) setTitle("");
    if (race.settleUntil != 0 && now >= race.settleUntil) race.settleUntil = 0;
    while (SDL_PollEvent(&event) != 0) {
        race.settleUntil = now + settleMillis;
        switch (event.type) {
            case SDL_QUIT:
                destroyWindow();
                return false;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    destroyWindow();
                    return false;
                }
                onWindowEvent(event.window);
                break;
            case SDL_KEYDOWN: {
                keys.clear();
                const WindowAction action = readWindowKeyPress(race.keys, keyBindings, event.key.keysym.sym,
                                                               event.key.keysym.scancode, event.key.keysym.mod,
                                                               event.key.repeat != 0, keys);
                if (action == WindowAction::fullScreen) {
                    toggleFullScreen();
                } else if (action == WindowAction::screenshot) {
                    takeScreenshot();
                } else {
                    passOn(keys, event.key.keysym.scancode);
                }
                break;
            }
            case SDL_KEYUP: releaseKey(race.held, event.key.keysym.scancode); break;
            case SDL_TEXTINPUT:
                keys.clear();
                readWindowText(race.keys, keyBindings, event.text.text, keys);
                passOn(keys, race.keys.textScancode);
                break;
            case SDL_RENDER_DEVICE_RESET:
                SDL_DestroyTexture(race.texture);
                race.texture = nullptr;
                if (!createTexture()) {
                    windowClose();
                    return false;
                }
                break;
            case SDL_RENDER_TARGETS_RESET: race.redraw = true; break;
            default: gamepadEvent(event); break;
        }
    }
    gamepadRepeats();
    repeatHeldTurns();
    return true;
}

void windowSetTitleText(const std::string& text) {
    if (text == race.titleText) return;
    race.titleText = text;
    if (race.window != nullptr) {
        const double noteUntil = race.titleNoteUntil;
        setTitle(race.titleNote);
        race.titleNoteUntil = noteUntil;
    }
}

double windowFrameMillis() { return race.window != nullptr ? race.frameMillis : 1000.0 / 60.0; }

void windowSetKeyHandler(WindowKeyHandler handler) { race.keyHandler = handler; }

int windowEventFd() { return race.window != nullptr ? race.eventFd : -1; }

bool windowEventsWaiting() {
    if (race.window == nullptr) return false;
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

int windowMillisToNextChange() {
    if (race.window == nullptr) return -1;
    double next = -1;
    for (const double at : {race.titleNoteUntil, race.settleUntil})
        if (at != 0) next = next < 0 ? at : std::min(next, at);
    for (const double at : {nextHeldRepeat(race.held), gamepadNextRepeat()})
        if (at >= 0) next = next < 0 ? at : std::min(next, at);
    if (gamepadsOpen()) {
        const double frame = nowMillis() + race.frameMillis;
        next = next < 0 ? frame : std::min(next, frame);
    }
    return next < 0 ? -1 : int(std::ceil(std::max(next - nowMillis(), 0.0)));
}
