// The 16 colour codes of the PC's palette, as the text screen and the
// graphics surface take them.
#pragma once

#include <cstdint>

constexpr uint8_t colourBlack = 0;
constexpr uint8_t colourBlue = 1;
constexpr uint8_t colourGreen = 2;
constexpr uint8_t colourCyan = 3;
constexpr uint8_t colourRed = 4;
constexpr uint8_t colourMagenta = 5;
constexpr uint8_t colourBrown = 6;
constexpr uint8_t colourLightGrey = 7;
constexpr uint8_t colourDarkGrey = 8;
constexpr uint8_t colourLightBlue = 9;
constexpr uint8_t colourLightGreen = 10;
constexpr uint8_t colourLightCyan = 11;
constexpr uint8_t colourLightRed = 12;
constexpr uint8_t colourLightMagenta = 13;
constexpr uint8_t colourYellow = 14;
constexpr uint8_t colourWhite = 15;

// A light colour's dark counterpart (the trail under a shield): 8 less.
constexpr uint8_t darkColourOffset = 8;
