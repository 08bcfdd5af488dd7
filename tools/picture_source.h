// The readable source of a picture file: palette keys and 10 x 10 grids.
//
//   # a comment
//   key . 0
//   key W 7
//   image 1 wall left-right
//   ..........
//   (ten rows of ten key characters)
#pragma once

#include <filesystem>
#include <vector>

#include "picture_file.h"

namespace mbkassets {

// Reads every image of the source; `requiredCount` pictures must be there.
std::vector<Picture> ParsePictureSource(const std::filesystem::path& file, int requiredCount);

}  // namespace mbkassets
