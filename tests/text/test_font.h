// Small fonts and a scratch folder for the text module's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

// A folder of its own under the system's temporary folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("mbk_text_" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace text_test
