// The editor's font: its readable source, scr13.FNT, and the 8 x 8 table
// built into the program for the text screen.
//
// Source:
//   width 6
//   height 8
//   glyph 65 A
//   .###..
//   (height rows of width characters, '#' lit, '.' clear)
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "byte_file.h"

namespace mbkassets {

constexpr int MaxGlyphWidth = 8;
constexpr int MaxGlyphHeight = 16;

struct Font {
  int width = 0;
  int height = 0;
  // Row bytes, leftmost pixel in bit 7; codes without a glyph stay blank.
  std::array<std::array<uint8_t, MaxGlyphHeight>, 256> glyphs{};
};

Font ParseFontSource(const std::filesystem::path& file);
// W, H, then H row bytes for each of the 256 codes.
Bytes EncodeFont(const Font& font);
Font DecodeFont(const Bytes& bytes, const std::filesystem::path& file);

// C++ source defining platform::BuiltinFont(): every glyph in an 8 x 8 cell,
// one blank column at its left; columns past 7 and rows past
// 8 are cut off.
std::string BuiltinFontSource(const Font& font, const std::string& madeFrom);

}  // namespace mbkassets
