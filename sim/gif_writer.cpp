// The GIF is written one frame behind: a frame's delay is known only once the
// next frame's moment is. `base` is the picture before the frame that waits,
// `shown` the picture with it; the frame's pixels are `shown` where it
// differs from `base` and transparent elsewhere.
#include "sim/gif_writer.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/graphics.h"
#include "sim/output_file.h"

namespace {

constexpr int transparent = 16;     // the colour index of an unchanged pixel
constexpr int mapSize = 32;         // the 16 colours and the transparent one, as a power of two
constexpr int minimumDelay = 2;     // centiseconds; browsers slow down shorter frames
constexpr int longestDelay = 65535; // what a frame's delay field holds
constexpr uint8_t nothing = 0xFF;   // a pixel no frame has drawn yet

struct Rect {
    int left, top, right, bottom;  // inclusive; empty when right < left
};

struct GifMovie {
    GifFileType* file;                         // giflib's writer, null when none is open
    OutputFile output;                         // the file written to
    int scale;                                 // picture pixels per surface pixel
    bool failed;                               // a write failed
    std::string why;                           // giflib's reason for it
    uint8_t base[screenHeight][screenWidth];   // the picture before the waiting frame
    uint8_t shown[screenHeight][screenWidth];  // the picture with it
    bool waiting;                              // a frame waits for its delay
    Rect rect;                                 // the waiting frame's rectangle
    long start;                                // its moment, rounded to centiseconds
};

GifMovie movie{};

Rect changedRect() {
    Rect r{screenWidth, screenHeight, -1, -1};
    for (int y = 0; y < screenHeight; ++y) {
        if (std::memcmp(surface.pixels[y], movie.shown[y], screenWidth) == 0) continue;
        int left = 0;
        while (surface.pixels[y][left] == movie.shown[y][left]) ++left;
        int right = screenWidth - 1;
        while (surface.pixels[y][right] == movie.shown[y][right]) --right;
        r = {std::min(r.left, left), std::min(r.top, y), std::max(r.right, right), y};
    }
    return r;
}

bool noPixels(const Rect& r) { return r.right < r.left; }

Rect joined(const Rect& a, const Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void copyRect(uint8_t (*to)[screenWidth], const uint8_t (*from)[screenWidth], const Rect& r) {
    for (int y = r.top; y <= r.bottom; ++y) std::memcpy(&to[y][r.left], &from[y][r.left], size_t(r.right - r.left + 1));
}

void check(int result) {
    if (result == GIF_OK || movie.failed) return;
    movie.failed = true;
    const char* text = GifErrorString(movie.file->Error);
    movie.why = text != nullptr ? text : "giflib failed";
}

// One image with its graphic control block: `r` in surface pixels, drawn from
// `shown` with what equals `base` left transparent.
void writeImage(const Rect& r, int delay) {
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(movie.file, GRAPHICS_EXT_FUNC_CODE, 4, extension));
    const int s = movie.scale;
    const int width = (r.right - r.left + 1) * s;
    check(EGifPutImageDesc(movie.file, r.left * s, r.top * s, width, (r.bottom - r.top + 1) * s, false, nullptr));
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = r.top; y <= r.bottom && !movie.failed; ++y) {
        for (int x = r.left; x <= r.right; ++x) {
            const uint8_t colour = movie.shown[y][x];
            const auto index = GifPixelType(colour == movie.base[y][x] ? transparent : colour);
            std::fill_n(&row[size_t((x - r.left) * s)], s, index);
        }
        for (int k = 0; k < s; ++k) check(EGifPutLine(movie.file, row.data(), width));
    }
}

// The waiting frame, shown for `delay` centiseconds; a delay longer than the
// field holds goes on in empty one-pixel frames.
void writeWaiting(long delay) {
    writeImage(movie.rect, int(std::min<long>(delay, longestDelay)));
    copyRect(movie.base, movie.shown, movie.rect);
    for (delay -= longestDelay; delay > 0; delay -= longestDelay)
        writeImage(Rect{0, 0, 0, 0}, int(std::min<long>(delay, longestDelay)));
    movie.waiting = false;
}

void writeHeader() {
    GifColorType colours[mapSize]{};
    for (int i = 0; i < 16; ++i)
        colours[i] = {GifByteType(vgaPalette[i] >> 16), GifByteType(vgaPalette[i] >> 8), GifByteType(vgaPalette[i])};
    ColorMapObject* map = GifMakeMapObject(mapSize, colours);
    EGifSetGifVersion(movie.file, true);
    check(EGifPutScreenDesc(movie.file, screenWidth * movie.scale, screenHeight * movie.scale, 8, 0, map));
    GifFreeMapObject(map);
    // Played in a loop, as browsers expect of an animation.
    const GifByteType loop[3] = {1, 0, 0};
    check(EGifPutExtensionLeader(movie.file, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(movie.file, 11, "NETSCAPE2.0"));
    check(EGifPutExtensionBlock(movie.file, 3, loop));
    check(EGifPutExtensionTrailer(movie.file));
}

bool closeFile(std::string& error) {
    int code = 0;
    const bool closed = EGifCloseFile(movie.file, &code) == GIF_OK;
    movie.file = nullptr;
    if (!movie.failed && !closed) {
        movie.failed = true;
        const char* text = GifErrorString(code);
        movie.why = text != nullptr ? text : "giflib failed";
    }
    if (movie.failed) {
        error = "cannot write " + movie.output.path + ": " + movie.why;
        return false;
    }
    return true;
}

}  // namespace

bool gifStart(const std::string& path, int scale, std::string& error) {
    movie.scale = scale;
    movie.failed = false;
    movie.waiting = false;
    std::memset(movie.base, nothing, sizeof movie.base);
    std::memset(movie.shown, nothing, sizeof movie.shown);
    if (!openOutput(path, false, movie.output, error)) return false;
    int code = 0;
    movie.file = EGifOpenFileHandle(movie.output.fd, &code);
    if (movie.file == nullptr) {
        close(movie.output.fd);
        abandonOutput(movie.output);
        error = "cannot write " + path;
        return false;
    }
    writeHeader();
    return true;
}

void gifFrame(double moment) {
    const long at = std::lround(moment);
    const Rect changed = changedRect();
    if (noPixels(changed)) return;
    if (movie.waiting && at - movie.start < minimumDelay) {
        movie.rect = joined(movie.rect, changed);
    } else {
        if (movie.waiting) writeWaiting(at - movie.start);
        movie.waiting = true;
        movie.rect = changed;
        movie.start = at;
    }
    copyRect(movie.shown, surface.pixels, changed);
}

bool gifFinish(double moment, int holdCentiseconds, std::string& error) {
    gifFrame(moment);
    if (movie.waiting) writeWaiting(std::lround(moment) - movie.start + holdCentiseconds);
    if (!closeFile(error)) {
        abandonOutput(movie.output);
        return false;
    }
    return completeOutput(movie.output, error);
}

void gifAbandon() {
    if (movie.file == nullptr) return;
    std::string ignored;
    closeFile(ignored);
    abandonOutput(movie.output);
}
