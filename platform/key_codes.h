// The key codes the program gives a meaning of its own, as readKey returns them.
#pragma once

#include <cstdint>

constexpr uint8_t keyExtended = 0;    // the lead code of an extended key; its scan code follows
constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyTab = 9;
constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyEscape = 27;
constexpr uint8_t keySpace = 32;
