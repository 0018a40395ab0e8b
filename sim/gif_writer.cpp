// The GIF is written one frame behind: a frame's delay is known only once the
// next frame's moment is. `base` is the picture before the frame that waits,
// `shown` the picture with it; the frame's pixels are `shown` where it
// differs from `base` and transparent elsewhere.
// Only the rows the surface records as drawn on are compared. The frame's
// pixels are compressed here (LZW as GIF has it) and handed to giflib as
// code blocks: a run of unchanged pixels, most of every frame, costs one
// step per code instead of one per pixel.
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
    bool compareAll;                           // the next frame compares every row (the first)
    std::vector<GifPixelType> indices;         // the frame's pixels, row by row, scaled
};

// GIF's LZW compression of one image's colour indices, with a code size of 5
// (the 32 entries of the colour map).
constexpr int minimumCodeSize = 5;
constexpr uint16_t clearCode = 1 << minimumCodeSize;
constexpr uint16_t endCode = clearCode + 1;
constexpr int largestCode = 4095;

struct Compressor {
    uint16_t next[largestCode + 1][mapSize];  // the code of a string and one more index; 0 for none yet
    uint16_t runCode[largestCode + 2];        // the code of `transparent` repeated n times, n up to runLength
    int runLength;                            // the longest such string with a code
    uint16_t lastCode;                        // the code given last
    int codeSize;                             // bits a code takes now
    uint32_t bits;                            // bits not yet in a byte, lowest first
    int bitCount;
    GifByteType block[256];                   // a data block: its length, then up to 255 bytes
    bool firstBlock;
};

Compressor lzw;

GifMovie movie{};

// The rectangle of the pixels that differ from `shown`, looked for in the
// rows drawn on since the last frame (in every row for the first).
Rect changedRect() {
    SurfaceChanges changes;
    takeSurfaceChanges(changes);
    Rect r{screenWidth, screenHeight, -1, -1};
    for (int y = 0; y < screenHeight; ++y) {
        int left = movie.compareAll ? 0 : changes.left[y];
        int right = movie.compareAll ? screenWidth - 1 : changes.right[y];
        while (left <= right && surface.pixels[y][left] == movie.shown[y][left]) ++left;
        while (right >= left && surface.pixels[y][right] == movie.shown[y][right]) --right;
        if (left <= right) r = {std::min(r.left, left), std::min(r.top, y), std::max(r.right, right), y};
    }
    movie.compareAll = false;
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

void flushBlock() {
    if (lzw.block[0] == 0) return;
    check(lzw.firstBlock ? EGifPutCode(movie.file, minimumCodeSize, lzw.block) : EGifPutCodeNext(movie.file, lzw.block));
    lzw.firstBlock = false;
    lzw.block[0] = 0;
}

void putCode(uint16_t code) {
    lzw.bits |= uint32_t(code) << lzw.bitCount;
    lzw.bitCount += lzw.codeSize;
    while (lzw.bitCount >= 8) {
        lzw.block[++lzw.block[0]] = GifByteType(lzw.bits);
        lzw.bits >>= 8;
        lzw.bitCount -= 8;
        if (lzw.block[0] == 255) flushBlock();
    }
}

// A fresh table: the codes given since the last clear are forgotten.
void clearTable() {
    std::memset(lzw.next, 0, sizeof lzw.next[0] * (size_t(lzw.lastCode) + 1));
    lzw.lastCode = endCode;
    lzw.codeSize = minimumCodeSize + 1;
    lzw.runCode[1] = transparent;
    lzw.runLength = 1;
}

// How many of the indices from `at` to `end` are transparent in a row, up to `most`.
size_t transparentRun(const GifPixelType* at, const GifPixelType* end, size_t most) {
    const GifPixelType* from = at;
    if (size_t(end - at) > most) end = at + most;
    constexpr uint64_t eight = 0x0101010101010101ull * transparent;
    while (end - at >= 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        if (word != eight) break;
        at += 8;
    }
    while (at < end && *at == transparent) ++at;
    return size_t(at - from);
}

// The indices compressed and written as the image's data: the longest
// string with a code is taken each time, as every LZW coder does, and a run
// of transparent pixels is matched along the codes of such runs at once.
void compress(const std::vector<GifPixelType>& indices) {
    lzw.lastCode = largestCode;
    clearTable();
    lzw.bits = 0;
    lzw.bitCount = 0;
    lzw.block[0] = 0;
    lzw.firstBlock = true;
    putCode(clearCode);
    const GifPixelType* at = indices.data();
    const GifPixelType* const end = at + indices.size();
    uint16_t current = *at;
    int run = current == transparent ? 1 : 0;  // the current string is this many transparent pixels; 0: not such a run
    for (++at; at < end;) {
        const GifPixelType index = *at;
        if (run > 0 && index == transparent && run < lzw.runLength) {
            const size_t more = transparentRun(at, end, size_t(lzw.runLength - run));
            run += int(more);
            at += more;
            current = lzw.runCode[run];
            continue;
        }
        const uint16_t longer = lzw.next[current][index];
        if (longer != 0) {
            current = longer;
            run = 0;
            ++at;
            continue;
        }
        putCode(current);
        const uint16_t code = ++lzw.lastCode;
        lzw.next[current][index] = code;
        if (run > 0 && index == transparent) {
            lzw.runCode[run + 1] = code;
            lzw.runLength = run + 1;
        }
        if (code >= (1 << lzw.codeSize)) ++lzw.codeSize;
        if (code == largestCode) {
            putCode(clearCode);
            clearTable();
        }
        current = index;
        run = index == transparent ? 1 : 0;
        ++at;
    }
    putCode(current);
    putCode(endCode);
    if (lzw.bitCount > 0) {
        lzw.block[++lzw.block[0]] = GifByteType(lzw.bits);
        if (lzw.block[0] == 255) flushBlock();
    }
    flushBlock();
    check(EGifPutCodeNext(movie.file, nullptr));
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
    std::vector<GifPixelType>& indices = movie.indices;
    indices.resize(size_t(width) * size_t((r.bottom - r.top + 1) * s));
    GifPixelType* out = indices.data();
    for (int y = r.top; y <= r.bottom; ++y) {
        GifPixelType* const row = out;
        const uint8_t* shown = &movie.shown[y][r.left];
        const uint8_t* base = &movie.base[y][r.left];
        if (s == 1) {
            for (int x = 0; x < width; ++x) out[x] = GifPixelType(shown[x] == base[x] ? transparent : shown[x]);
            out += width;
        } else {
            for (int x = 0; x <= r.right - r.left; ++x) {
                const auto index = GifPixelType(shown[x] == base[x] ? transparent : shown[x]);
                for (int k = 0; k < s; ++k) *out++ = index;
            }
        }
        for (int k = 1; k < s; ++k, out += width) std::memcpy(out, row, size_t(width));
    }
    if (!movie.failed) compress(indices);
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
    GifColorType palette[mapSize]{};
    for (int i = 0; i < 16; ++i)
        palette[i] = {GifByteType(vgaPalette[i] >> 16), GifByteType(vgaPalette[i] >> 8), GifByteType(vgaPalette[i])};
    ColorMapObject* map = GifMakeMapObject(mapSize, palette);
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
    movie.compareAll = true;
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
