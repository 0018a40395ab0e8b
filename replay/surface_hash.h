// A fingerprint of the graphics surface (32-bit FNV-1a over its colour codes),
// written in a replay's end line: a race played again must end with the same
// picture, pixel for pixel.
#pragma once

#include <cstdint>

#include "platform/graphics.h"

// Called by the recorder and the players as a race closes its screen.
inline uint32_t surfaceHash() {
    uint32_t hash = 2166136261u;
    for (const auto& row : surface.pixels)
        for (uint8_t colour : row) hash = (hash ^ colour) * 16777619u;
    return hash;
}
