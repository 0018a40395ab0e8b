// The race window (SDL2): shows the graphics surface in the 16-colour palette,
// scaled by whole pixels with the 4:3 picture kept, with the race overlay
// over it, and hands the keys typed in it to the game's key handler; its own
// keys switch full screen and save screenshots. SDL's video runs only while
// the window is open, and SDL installs no signal handlers: the terminal keeps
// SIGINT and SIGTERM.
// Frames are drawn only when the surface, the overlay or the window has
// changed, so a waiting race costs next to no processor time; and only what
// changed is converted and sent: the rows the surface records as drawn on,
// the whole picture when the overlay shows or the window was exposed or
// resized. Where OpenGL would draw with the processor, the picture goes
// straight into the window's own surface (X's shared memory), scaled by
// whole pixels here, and only its changed rectangles are sent to X. Full screen is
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
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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
    SDL_Renderer* renderer;                        // scales the picture into the window; null when drawn into frame
    SDL_Texture* texture;                          // the picture, streamed to the renderer
    SDL_Surface* frame;                            // the window's own surface last drawn into (no renderer)
    uint8_t shown[screenHeight][screenWidth];      // the colour codes last presented
    uint32_t picture[screenHeight][screenWidth];   // what was last presented, 0xAARRGGBB, overlay included
    uint32_t composed[screenHeight][screenWidth];  // the whole picture composed anew, before it is compared
    bool redraw;                                   // the next present draws the whole picture, changed or not
    double frameMillis;                            // the display's refresh interval, at least 1000 / 60
    WindowKeyReader keys;                          // the presses waiting for their text input
    HeldKeys held;                                 // the turn keys held down, repeating
    uint32_t overlayShown;                         // the overlay's version last presented
    bool drawIntoFrame;                            // SDL's best renderer would draw with the processor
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
    race.redraw = true;
    if (race.renderer == nullptr) return;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(race.renderer, &width, &height);
    SDL_RenderSetIntegerScale(race.renderer, width >= screenWidth && height >= screenHeight ? SDL_TRUE : SDL_FALSE);
}

bool createTexture() {
    race.texture = SDL_CreateTexture(race.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screenWidth,
                                     screenHeight);
    if (race.texture == nullptr) return false;
    SDL_SetTextureScaleMode(race.texture, SDL_ScaleModeNearest);
    race.redraw = true;
    return true;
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

// Whether SDL's best renderer would draw with the processor, asked in a
// child process that opens a hidden window of its own and ends: the OpenGL
// libraries that answer (Mesa's llvmpipe alone takes some 70 MB) never load
// into the game. Called before SDL's video starts here, as the first window
// opens; the display's answer is kept. A child that cannot tell (no window)
// or does not answer in time counts as a no, which keeps SDL's best
// renderer, and is asked again at the next window.
bool bestRendererDrawsWithProcessor() {
    static int known = -1;
    if (known >= 0) return known == 1;
    constexpr int answerMillis = 5000;
    int ends[2];
    if (pipe(ends) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        char answer = '?';  // no window, no renderer: nothing to tell
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
            SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
            if (renderer != nullptr) answer = drawsWithProcessor(renderer) ? '1' : '0';
        }
        if (write(ends[1], &answer, 1) != 1) _exit(1);
        _exit(0);
    }
    close(ends[1]);
    char answer = '0';
    pollfd readable{ends[0], POLLIN, 0};
    const bool answered = child > 0 && poll(&readable, 1, answerMillis) == 1 && read(ends[0], &answer, 1) == 1;
    close(ends[0]);
    if (child > 0) {
        if (!answered) kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (answered && answer != '?') known = answer == '1' ? 1 : 0;
    return answered && answer == '1';
}

// The best renderer SDL has, unless it draws with the processor and no
// renderer was asked for by name (SDL_RENDER_DRIVER): then none, and the
// picture goes into the window's own surface.
bool createRenderer() {
    const bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (!named && race.drawIntoFrame) {
        // X's shared memory, not a texture of a renderer, behind the window's surface.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(race.window) != nullptr) return true;
    }
    race.renderer = SDL_CreateRenderer(race.window, -1, 0);
    return race.renderer != nullptr && SDL_RenderSetLogicalSize(race.renderer, screenWidth, screenHeight) == 0 &&
           createTexture();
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
    race.drawIntoFrame = SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && bestRendererDrawsWithProcessor();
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
    if (!createRenderer()) {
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
    race.frame = nullptr;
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


namespace {

// The rows of the picture to send: [top, bottom] of rows each from left to right.
struct PictureRect {
    int left, top, right, bottom;  // inclusive
};

uint32_t argb(uint8_t colour) { return 0xFF000000u | vgaPalette[colour & 15]; }

// Whether the overlay may paint anything over the picture (race_overlay.h):
// the whole picture is composed anew whenever the surface changes under it.
bool overlayPaints() {
    return raceOverlay.scene != OverlayScene::none || (raceOverlay.watching && raceOverlay.doublePace);
}

// Row y changed from `left` to `right`: joined to the rectangle `open` of the
// rows just above, or a new one.
void addChangedRow(std::vector<PictureRect>& rects, PictureRect*& open, int y, int left, int right) {
    if (open == nullptr) {
        rects.push_back({left, y, right, y});
        open = &rects.back();
    } else {
        *open = {std::min(open->left, left), open->top, std::max(open->right, right), y};
    }
}

// Takes the surface's changes into race.shown and race.picture: the
// rectangles that changed, each a run of rows; false if nothing did.
bool takeChangedRows(std::vector<PictureRect>& rects) {
    SurfaceChanges changes;
    takeSurfaceChanges(changes);
    bool any = false;
    PictureRect* open = nullptr;
    for (int y = 0; y < screenHeight; ++y) {
        int left = changes.left[y];
        int right = changes.right[y];
        while (left <= right && surface.pixels[y][left] == race.shown[y][left]) ++left;
        while (right >= left && surface.pixels[y][right] == race.shown[y][right]) --right;
        if (left > right) {
            open = nullptr;
            continue;
        }
        any = true;
        for (int x = left; x <= right; ++x) {
            race.shown[y][x] = surface.pixels[y][x];
            race.picture[y][x] = argb(race.shown[y][x]);
        }
        addChangedRow(rects, open, y, left, right);
    }
    return any;
}

// The whole picture anew, the overlay over it; the rectangles where it
// differs from race.picture join `rects`, those the surface changed (the
// pause's notice coming or going is its box alone).
void composeWholePicture(std::vector<PictureRect>& rects) {
    std::memcpy(race.shown, surface.pixels, sizeof race.shown);
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) race.composed[y][x] = argb(race.shown[y][x]);
    drawRaceOverlay(reinterpret_cast<uint8_t*>(race.composed), int(sizeof race.composed[0]));
    PictureRect* open = nullptr;
    for (int y = 0; y < screenHeight; ++y) {
        const uint32_t* now = race.composed[y];
        uint32_t* before = race.picture[y];
        if (std::memcmp(now, before, sizeof race.picture[y]) == 0) {
            open = nullptr;
            continue;
        }
        int left = 0;
        while (now[left] == before[left]) ++left;
        int right = screenWidth - 1;
        while (now[right] == before[right]) --right;
        std::memcpy(&before[left], &now[left], size_t(right - left + 1) * sizeof *now);
        addChangedRow(rects, open, y, left, right);
    }
}

void presentByRenderer(const std::vector<PictureRect>& rects) {
    for (const PictureRect& r : rects) {
        const SDL_Rect area{r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1};
        SDL_UpdateTexture(race.texture, &area, &race.picture[r.top][r.left], int(sizeof race.picture[0]));
    }
    SDL_SetRenderDrawColor(race.renderer, 0, 0, 0, 255);
    SDL_RenderClear(race.renderer);
    SDL_RenderCopy(race.renderer, race.texture, nullptr, nullptr);
    SDL_RenderPresent(race.renderer);
}

// The picture in the window's surface as SDL's renderer would place it:
// scaled by whole pixels and centred once the window holds it all, shrunk
// to fit below that. Only `rects` are drawn and sent, or all of it.
void presentIntoFrame(const std::vector<PictureRect>& rects, bool whole) {
    SDL_Surface* frame = SDL_GetWindowSurface(race.window);
    if (frame == nullptr) return;
    if (frame != race.frame) whole = true;
    race.frame = frame;
    const int scale = std::min(frame->w / screenWidth, frame->h / screenHeight);
    const uint32_t format = frame->format->format;
    const bool direct = scale >= 1 && (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect place{(frame->w - screenWidth * scale) / 2, (frame->h - screenHeight * scale) / 2, screenWidth * scale,
                   screenHeight * scale};
    if (scale < 1) {
        const double fit = std::min(double(frame->w) / screenWidth, double(frame->h) / screenHeight);
        place.w = int(screenWidth * fit);
        place.h = int(screenHeight * fit);
        place.x = (frame->w - place.w) / 2;
        place.y = (frame->h - place.h) / 2;
    }
    if (!direct) whole = true;
    if (whole) SDL_FillRect(frame, nullptr, SDL_MapRGB(frame->format, 0, 0, 0));
    if (!direct) {
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(race.picture, screenWidth, screenHeight, 32,
                                                                 int(sizeof race.picture[0]), SDL_PIXELFORMAT_ARGB8888);
        if (source == nullptr) return;
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(source, nullptr, frame, &place);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurface(race.window);
        return;
    }
    const std::vector<PictureRect> all{{0, 0, screenWidth - 1, screenHeight - 1}};
    std::vector<SDL_Rect> sent;
    if (SDL_MUSTLOCK(frame) && SDL_LockSurface(frame) != 0) return;
    for (const PictureRect& r : whole ? all : rects) {
        const int width = (r.right - r.left + 1) * scale;
        for (int y = r.top; y <= r.bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame->pixels) +
                                                    ptrdiff_t(place.y + y * scale) * frame->pitch) +
                        place.x + r.left * scale;
            if (scale == 1) {
                std::memcpy(row, &race.picture[y][r.left], size_t(width) * sizeof *row);
                continue;
            }
            uint32_t* out = row;
            for (int x = r.left; x <= r.right; ++x)
                for (int k = 0; k < scale; ++k) *out++ = race.picture[y][x];
            for (int k = 1; k < scale; ++k)
                std::memcpy(reinterpret_cast<uint8_t*>(row) + ptrdiff_t(k) * frame->pitch, row,
                            size_t(width) * sizeof *row);
        }
        sent.push_back({place.x + r.left * scale, place.y + r.top * scale, width, (r.bottom - r.top + 1) * scale});
    }
    if (SDL_MUSTLOCK(frame)) SDL_UnlockSurface(frame);
    if (whole) SDL_UpdateWindowSurface(race.window);
    else SDL_UpdateWindowSurfaceRects(race.window, sent.data(), int(sent.size()));
}

}  // namespace

void windowPresent() {
    if (race.window == nullptr) return;
    std::vector<PictureRect> rects;
    const bool changed = takeChangedRows(rects);
    const bool whole = race.redraw || race.overlayShown != raceOverlay.version || (changed && overlayPaints());
    if (!whole && !changed) return;
    if (whole) composeWholePicture(rects);
    if (race.redraw) rects.assign(1, {0, 0, screenWidth - 1, screenHeight - 1});
    race.overlayShown = raceOverlay.version;
    if (race.renderer != nullptr) presentByRenderer(rects);
    else presentIntoFrame(rects, race.redraw);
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
