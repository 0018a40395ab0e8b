// The graphics surface as a PNG file.
#pragma once

#include <string>

// Writes the surface as it is now, 640 x 480 in the 16-colour palette; false
// if the file cannot be written completely.
bool writeSurfacePng(const std::string& path);
