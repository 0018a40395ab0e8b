// Screenshots of a window and questions about them, for the tests under
// Xvfb: what ImageMagick's import, convert and compare did for them, in a
// third to a fifth of their time (the tests take hundreds of pictures).
//   quirlzug-window-shot WINDOW FILE.png   the window's pixels as they are
//                                          (WINDOW "root": the whole display)
//   quirlzug-window-shot --pixel FILE X Y [X Y]...   the colour at each, RRGGBB
//   quirlzug-window-shot --count FILE RRGGBB   how many pixels show it
//   quirlzug-window-shot --differ FILE FILE    how many pixels differ
// Exit status 0; 1 when a window has gone, a file cannot be read or two
// pictures differ in size; 2 when the window is not wholly on the screen
// (X cannot read it then; ImageMagick's import can).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, row by row
};

int lastXError = 0;
int noteXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

bool readPicture(const char* file, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file)) {
        std::fprintf(stderr, "%s: %s\n", file, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", file, image.message);
        return false;
    }
    return true;
}

std::string hex(const uint8_t* pixel) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", pixel[0], pixel[1], pixel[2]);
    return text;
}

// A channel of an X pixel as 8 bits, by the visual's mask.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return uint8_t(bits >= 8 ? value >> (bits - 8) : value * 255 / ((1ul << bits) - 1));
}

int shoot(const char* windowName, const char* file) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSetErrorHandler(noteXError);
    const Window window = std::strcmp(windowName, "root") == 0 ? DefaultRootWindow(display)
                                                                 : Window(std::strtoul(windowName, nullptr, 0));
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::fprintf(stderr, "no window %s\n", windowName);
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    XSync(display, False);
    if (!image) {
        std::fprintf(stderr, "window %s cannot be read (X error %d)\n", windowName, lastXError);
        return lastXError == BadMatch ? 2 : 1;
    }
    Picture picture;
    picture.width = uint32_t(image->width);
    picture.height = uint32_t(image->height);
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    uint8_t* out = picture.rgb.data();
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                        image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
        for (int x = 0; x < image->width; ++x) {
            if (direct) {  // the usual 24-bit visual: B, G, R, unused
                *out++ = row[4 * x + 2];
                *out++ = row[4 * x + 1];
                *out++ = row[4 * x];
                continue;
            }
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = channel(pixel, image->red_mask);
            *out++ = channel(pixel, image->green_mask);
            *out++ = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = picture.width;
    png.height = picture.height;
    png.format = PNG_FORMAT_RGB;
    png.flags = PNG_IMAGE_FLAG_FAST;
    if (!png_image_write_to_file(&png, file, 0, picture.rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", file, png.message);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (argc == 3 && what[0] != '-') return shoot(argv[1], argv[2]);
    Picture picture;
    if (what == "--pixel" && argc >= 5 && argc % 2 == 1) {
        if (!readPicture(argv[2], picture)) return 1;
        for (int at = 3; at < argc; at += 2) {
            const long x = std::strtol(argv[at], nullptr, 10), y = std::strtol(argv[at + 1], nullptr, 10);
            if (x < 0 || y < 0 || x >= long(picture.width) || y >= long(picture.height)) {
                std::fprintf(stderr, "(%ld, %ld) is outside %s\n", x, y, argv[2]);
                return 1;
            }
            std::printf("%s\n", hex(&picture.rgb[(size_t(y) * picture.width + size_t(x)) * 3]).c_str());
        }
        return 0;
    }
    if (what == "--count" && argc == 4) {
        if (!readPicture(argv[2], picture)) return 1;
        const unsigned long value = std::strtoul(argv[3], nullptr, 16);
        const uint8_t colour[3] = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        size_t count = 0;
        for (size_t at = 0; at < picture.rgb.size(); at += 3) count += std::memcmp(&picture.rgb[at], colour, 3) == 0;
        std::printf("%zu\n", count);
        return 0;
    }
    if (what == "--differ" && argc == 4) {
        Picture other;
        if (!readPicture(argv[2], picture) || !readPicture(argv[3], other)) return 1;
        if (picture.width != other.width || picture.height != other.height) {
            std::fprintf(stderr, "%s and %s differ in size\n", argv[2], argv[3]);
            return 1;
        }
        size_t count = 0;
        for (size_t at = 0; at < picture.rgb.size(); at += 3)
            count += std::memcmp(&picture.rgb[at], &other.rgb[at], 3) != 0;
        std::printf("%zu\n", count);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: %s WINDOW|root FILE.png | --pixel FILE X Y... | --count FILE RRGGBB | --differ FILE FILE\n",
                 argv[0]);
    return 2;
}
