// The program's icon: a picture of a picture file (MOMBAK, frame 1) made
// large, pixel for pixel, with colour 0 transparent as the editor draws it.
#pragma once

#include <string>

#include "palette.h"
#include "picture_file.h"
#include "png_io.h"

namespace mbkassets {

// size x size pixels: the picture scaled by the largest whole factor that
// fits and centred; what it does not cover is transparent. Refuses a size
// below 10 or above 1024.
RgbaImage MakeIcon(const Picture& picture, const Palette& palette, int size);
// The same as scalable vector graphics: one square per opaque pixel.
std::string MakeIconSvg(const Picture& picture, const Palette& palette);

}  // namespace mbkassets
