// One picture of every block and creature picture file in a data folder,
// at 4x, each file labelled with its name in the editor's own font and each
// picture with its number in the file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "png_io.h"

namespace mbkassets {

struct ContactSheet {
  RgbImage image;
  std::vector<std::string> leftOut;  // picture files not in the folder
};

// Needs MAIN.PAL and scr13.FNT in the folder and at least one picture file.
ContactSheet MakeContactSheet(const std::filesystem::path& dataFolder);

}  // namespace mbkassets
