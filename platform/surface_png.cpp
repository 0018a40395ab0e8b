// The graphics surface written out as a PNG in its 16-colour palette, for the
// simulator's race pictures and the window's screenshots.
#include "platform/surface_png.h"

#include <png.h>

#include <cstdio>

#include "platform/graphics.h"

namespace {

// png_get_io_ptr returns the string surfacePng passed to png_set_write_fn, so the PNG gathers in
// memory.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Passing nullptr instead would make libpng use its own flush, which takes the pointer for a
// FILE*.
void noFlush(png_structp) {}

}  // namespace

std::string surfacePng() {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error in a later call by jumping back here. With png null, info is null
    // too, so png_jmpbuf is not reached.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    // Each entry is read as 0xRRGGBB and the casts keep the low byte: 0xAA5500 gives 170, 85, 0.
    for (int i = 0; i < 16; ++i)
        palette[i] = {png_byte(vgaPalette[i] >> 16), png_byte(vgaPalette[i] >> 8), png_byte(vgaPalette[i])};
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (auto& row : surface.pixels) png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool writeSurfacePng(const std::string& path) {
    const std::string bytes = surfacePng();
    // Tested before fopen, so a failed encoding does not truncate an existing file.
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed after a short write too; it also reports
    // errors in flushing buffered bytes.
    return std::fclose(file) == 0 && written;
}

bool writeSurfacePng(std::FILE* file) {
    const std::string bytes = surfacePng();
    return !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
           std::fflush(file) == 0;
}
