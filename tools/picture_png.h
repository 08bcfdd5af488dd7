// Picture files as PNG strips: every 10 x 10 picture side by side, in order.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "palette.h"
#include "picture_file.h"
#include "png_io.h"

namespace mbkassets {

IndexedImage PicturesToStrip(const std::vector<Picture>& pictures);
// Refuses a strip that is not 10 high and a whole number of pictures wide.
void CheckStripSize(int width, int height, const std::filesystem::path& file);
std::vector<Picture> PicturesFromStrip(const IndexedImage& strip, const std::filesystem::path& file);

}  // namespace mbkassets
