// The bitmap font and the text primitives of the graphics screen.
// A ".FNT" file is W, H (one byte each), then 256 glyphs of H row bytes;
// the leftmost pixel of a row is bit 7.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "services/file_system.h"

namespace text {

struct Font {
  int16_t glyphWidth = 0;   // W, 1..8 once loaded
  int16_t glyphHeight = 0;  // H, 1..16 once loaded
  std::array<std::array<uint8_t, 16>, 256> glyphs{};
};

// Loads base name + ".FNT" (a data file: the current folder, then the data
// folders). A missing or unreadable file, or W outside 1..8 or H outside
// 1..16, is refused (the error names the file and the fault) and leaves
// the font as it was. A file that ends early
// keeps the rows that were read.
platform::Status LoadFont(platform::Machine& machine, services::FileSystem& files, Font& font,
                          const std::string& baseName);

// Lit pixels only; pixels off the screen are skipped, never wrapped.
void DrawChar(platform::Framebuffer& screen, const Font& font, int16_t code, int16_t x, int16_t y, int16_t colour);
// Advances x by W for every character.
void DrawString(platform::Framebuffer& screen, const Font& font, const std::string& text, int16_t& x, int16_t y,
                int16_t colour);
// Backquote and carriage return start a new line; the pen starts at
// (x + W/2, y + H/4), rounded half to even.
void DrawText(platform::Framebuffer& screen, const Font& font, const std::string& text, int16_t x, int16_t y,
              int16_t colour);
int16_t TextWidth(const Font& font, const std::string& text);

}  // namespace text
