// The race window (SDL2): shows the graphics surface in the 16-colour palette,
// scaled by whole pixels with the 4:3 picture kept, and posts the keys typed
// in it to the key queue. SDL's video runs only while the window is open, and
// SDL installs no signal handlers: the terminal keeps SIGINT and SIGTERM.
// Frames are drawn only when the surface or the window has changed, so a
// waiting race costs next to no processor time.
#include "game/window.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/window_keys.h"
#include "platform/graphics.h"
#include "platform/key_queue.h"

void (*windowKeyWatcher)(int32_t keycode) = nullptr;

namespace {

constexpr const char* windowTitle = "Quirlzug 360\xC2\xB0";  // UTF-8 degree sign
constexpr int decorationWidth = 32;   // kept free of the desktop's width for the frame
constexpr int decorationHeight = 64;  // and of its height, for the title bar

struct RaceWindow {
    bool videoStarted;                             // SDL's video subsystem is initialised
    SDL_Window* window;                            // null while no window is open
    SDL_Renderer* renderer;                        // scales the picture into the window
    SDL_Texture* texture;                          // the surface in ARGB, streamed
    uint8_t shown[screenHeight][screenWidth];      // the colour codes last presented
    bool redraw;                                   // the next present draws even an unchanged surface
    double frameMillis;                            // the display's refresh interval, at least 1000 / 60
    WindowKeyReader keys;                          // keypad digits and their text input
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

void toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(race.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(race.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateScaling();
}

void postKeys(const std::vector<TerminalKey>& keys) {
    for (const TerminalKey& key : keys) {
        if (key.extended) {
            postExtendedKey(key.code);
        } else {
            postKey(key.code);
        }
    }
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
        default: break;
    }
}

bool openWindow() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");  // full screen stays while the terminal has the focus
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    race.videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!race.videoStarted) return false;
    // SDL falls back to drivers that show nothing anywhere.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return false;
    const int scale = fittingScale(0);
    race.window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth * scale,
                                   screenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (race.window == nullptr) return false;
    race.renderer = createRenderer();
    if (race.renderer == nullptr || SDL_RenderSetLogicalSize(race.renderer, screenWidth, screenHeight) != 0 ||
        !createTexture())
        return false;
    SDL_SetWindowMinimumSize(race.window, screenWidth / 4, screenHeight / 4);
    updateScaling();
    updateFrameMillis();
    race.keys = {};
    SDL_StartTextInput();
    SDL_RaiseWindow(race.window);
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

void windowClose() {
    if (race.texture != nullptr) SDL_DestroyTexture(race.texture);
    if (race.renderer != nullptr) SDL_DestroyRenderer(race.renderer);
    if (race.window != nullptr) SDL_DestroyWindow(race.window);
    if (race.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    race.videoStarted = false;
    race.texture = nullptr;
    race.renderer = nullptr;
    race.window = nullptr;
}

bool windowIsOpen() { return race.window != nullptr; }

void windowPresent() {
    if (race.window == nullptr) return;
    if (!race.redraw && std::memcmp(race.shown, surface.pixels, sizeof race.shown) == 0) return;
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(race.texture, nullptr, &texels, &pitch) != 0) return;
    std::memcpy(race.shown, surface.pixels, sizeof race.shown);
    for (int y = 0; y < screenHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + ptrdiff_t(y) * pitch);
        for (int x = 0; x < screenWidth; ++x) row[x] = 0xFF000000u | vgaPalette[race.shown[y][x] & 15];
    }
    SDL_UnlockTexture(race.texture);
    SDL_SetRenderDrawColor(race.renderer, 0, 0, 0, 255);
    SDL_RenderClear(race.renderer);
    SDL_RenderCopy(race.renderer, race.texture, nullptr, nullptr);
    SDL_RenderPresent(race.renderer);
    race.redraw = false;
}

bool windowPumpEvents() {
    if (race.window == nullptr) return true;
    std::vector<TerminalKey> keys;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                windowClose();
                return false;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    windowClose();
                    return false;
                }
                onWindowEvent(event.window);
                break;
            case SDL_KEYDOWN:
                keys.clear();
                if (readWindowKeyPress(race.keys, event.key.keysym.sym, event.key.keysym.mod, keys)) {
                    if (event.key.repeat == 0) toggleFullScreen();
                } else if (windowKeyWatcher != nullptr) {
                    if (event.key.repeat == 0) windowKeyWatcher(event.key.keysym.sym);
                } else {
                    postKeys(keys);
                }
                break;
            case SDL_TEXTINPUT:
                if (windowKeyWatcher != nullptr) break;
                keys.clear();
                readWindowText(race.keys, event.text.text, keys);
                postKeys(keys);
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
            default: break;
        }
    }
    return true;
}

double windowFrameMillis() { return race.window != nullptr ? race.frameMillis : 1000.0 / 60.0; }
