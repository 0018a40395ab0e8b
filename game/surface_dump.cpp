/*
 * Appends the graphics surface as one fixed-size record per call, so successive dumps lie end to
 * end.
 */
#include "game/surface_dump.h"

#include <cstdio>
#include <cstdlib>

#include "platform/graphics.h"

void dumpSurfaceForTests() {
    const char* path = std::getenv("QUIRLZUG_DUMP_SURFACE");
    // An empty value counts as unset.
    if (path == nullptr || path[0] == '\0') return;
    FILE* file = std::fopen(path, "ab");
    if (file == nullptr) return;
    std::fwrite(surface.pixels, 1, sizeof surface.pixels, file);
    std::fclose(file);
}
