// The race as an animated GIF (giflib): the first frame is the whole arena,
// each later frame only the rectangle that changed since the frame before,
// with the pixels that stayed the same left transparent. Frame times come in
// as moments of the race in centiseconds; each delay is the difference of the
// rounded moments, so the delays add up to the race's whole time.
#pragma once

#include <string>

// Called before the first frame: starts writing, as sim/output_file.h says
// (under PATH.tmp until complete), a picture of the surface at `scale` times
// its size. False with `error` set if the file cannot be created.
bool gifStart(const std::string& path, int scale, std::string& error);
// Called with the surface as it is at `moment` centiseconds into the
// animation; frames that change nothing are left out, and changes that come
// within 2 centiseconds of the frame before join that frame.
void gifFrame(double moment);
// Called with the last surface at `moment`: it stays `holdCentiseconds`, the
// file is finished and takes its final name. False with `error` set (the
// temporary file is removed then).
bool gifFinish(double moment, int holdCentiseconds, std::string& error);
// Called instead of gifFinish when the race is not written: the temporary file goes.
void gifAbandon();
