// Small fonts for the text module's tests, and the scratch folder they use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "text/font.h"

namespace text_test {

// Every code but 16 and 219 lights only its top-left pixel, so the place of
// each character is easy to find; 16 (the menu marker) and 219 fill the
// whole cell.
inline text::Font MakeMarkFont(int width = 6, int height = 8) {
  text::Font font;
  font.glyphWidth = static_cast<int16_t>(width);
  font.glyphHeight = static_cast<int16_t>(height);
  uint8_t full = static_cast<uint8_t>(0xFF << (8 - width));
  for (int code = 0; code < 256; ++code) {
    if (code == 16 || code == 219) {
      for (int r = 0; r < height; ++r) font.glyphs[code][r] = full;
    } else {
      font.glyphs[code][0] = 0x80;
    }
  }
  return font;
}

using testsupport::ScratchFolder;

}  // namespace text_test
