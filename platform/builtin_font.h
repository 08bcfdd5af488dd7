// The font of the text screen and of text typed onto the graphics screen:
// 256 glyphs of 8 x 8 pixels, one byte a row, leftmost pixel in bit 7.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

using BuiltinFontTable = std::array<uint8_t, 256 * 8>;
const BuiltinFontTable& BuiltinFont();

}  // namespace platform
