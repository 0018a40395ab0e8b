// The graphics surface as a PNG file.
#pragma once

#include <cstdio>
#include <string>

// The surface as it is now, 640 x 480 in the 16-colour palette, as the bytes
// of a PNG file (the simulator writes them out itself).
std::string surfacePng();
// Writes surfacePng() to `path`; false if the file cannot be written completely.
bool writeSurfacePng(const std::string& path);
// The same into a file open for writing, which stays open; false if writing failed.
bool writeSurfacePng(std::FILE* file);
