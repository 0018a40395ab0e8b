// The GIF writer against giflib's reader: whatever is drawn between two
// frames (a few pixels far apart, lines, bars, a screen of noise that fills
// the compressor's table many times over, nothing at all), every frame read
// back and laid over the ones before is the surface as it was at that frame,
// at every scale, with each frame's delay the difference of its moments.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "sim/gif_writer.h"
#include "test_files.h"

namespace {

using Picture = std::vector<uint8_t>;  // colour codes, row by row, at the GIF's scale

Picture scaledSurface(int scale) {
    Picture picture(size_t(screenWidth * scale) * size_t(screenHeight * scale));
    for (int y = 0; y < screenHeight * scale; ++y)
        for (int x = 0; x < screenWidth * scale; ++x)
            picture[size_t(y) * size_t(screenWidth * scale) + size_t(x)] = surface.pixels[y / scale][x / scale];
    return picture;
}

struct Frame {
    Picture picture;  // the whole picture once this frame is shown
    int delay;        // centiseconds
};

// The GIF's frames as a viewer shows them, each laid over those before.
std::vector<Frame> readFrames(const std::string& path) {
    std::vector<Frame> frames;
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (file == nullptr) return frames;
    if (DGifSlurp(file) != GIF_OK) {
        DGifCloseFile(file, &error);
        return frames;
    }
    Picture picture(size_t(file->SWidth) * size_t(file->SHeight), 0xFF);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(file, i, &control);
        const GifImageDesc& place = image.ImageDesc;
        for (int y = 0; y < place.Height; ++y)
            for (int x = 0; x < place.Width; ++x) {
                const uint8_t index = image.RasterBits[size_t(y) * size_t(place.Width) + size_t(x)];
                if (index != control.TransparentColor)
                    picture[size_t(place.Top + y) * size_t(file->SWidth) + size_t(place.Left + x)] = index;
            }
        frames.push_back({picture, control.DelayTime});
    }
    DGifCloseFile(file, &error);
    return frames;
}

void openScreen() {
    platform = nullBackend;
    platform.openWindow = [] { return true; };
    platform.closeWindow = [] {};
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
}

// What is drawn before frame `step`.
void drawStep(int step, std::mt19937& random) {
    const auto at = [&](int limit) { return int(random() % unsigned(limit + 40)) - 20; };
    switch (step % 6) {
        case 0:  // the worms: a pixel each, far apart
            for (int worm = 0; worm < 4; ++worm) putpixel(at(screenWidth), at(screenHeight), int(random() % 16));
            break;
        case 1:
            setcolor(int(random() % 16));
            line(at(screenWidth), at(screenHeight), at(screenWidth), at(screenHeight));
            break;
        case 2:
            setfillstyle(SOLID_FILL, int(random() % 16));
            bar(at(screenWidth), at(screenHeight), at(screenWidth), at(screenHeight));
            break;
        case 3: break;  // nothing changes: no frame
        case 4:         // the same colours again: drawn on, nothing changed
            for (int x = 0; x < screenWidth; x += 7) putpixel(x, 100, getpixel(x, 100));
            break;
        case 5:  // noise over a third of the screen
            if (step % 4 == 1)
                for (int y = 100; y < 260; ++y)
                    for (int x = 0; x < screenWidth; ++x) putpixel(x, y, int(random() % 16));
            break;
    }
}

TEST(GifWriter, EveryFrameReadBackIsTheSurfaceThen) {
    openScreen();
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        setgraphmode(VGAHI);
        setcolor(15);
        line(0, 20, 639, 20);
        const std::string path = scratchFolder("gif") + "/race.gif";
        std::string error;
        ASSERT_TRUE(gifStart(path, scale, error)) << error;
        std::mt19937 random(uint32_t(7 + scale));
        std::vector<Picture> expected{scaledSurface(scale)};
        std::vector<long> moments{0};  // each frame's, rounded
        gifFrame(0);
        double moment = 100;
        for (int step = 0; step < 60; ++step) {
            const Picture before = scaledSurface(scale);
            drawStep(step, random);
            moment += 3.3 + step % 3;
            if (scaledSurface(scale) == before) continue;  // left out
            gifFrame(moment);
            expected.push_back(scaledSurface(scale));
            moments.push_back(std::lround(moment));
        }
        ASSERT_TRUE(gifFinish(moment + 5, 2000, error)) << error;
        moments.push_back(std::lround(moment + 5) + 2000);
        const std::vector<Frame> frames = readFrames(path);
        ASSERT_EQ(frames.size(), expected.size());
        for (size_t f = 0; f < frames.size(); ++f) {
            ASSERT_TRUE(frames[f].picture == expected[f]) << "frame " << f;
            EXPECT_EQ(frames[f].delay, moments[f + 1] - moments[f]) << "frame " << f;
        }
    }
    closegraph();
}

}  // namespace
