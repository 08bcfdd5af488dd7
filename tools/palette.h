// The palette: its readable source (256 lines "index r g b", 6-bit
// components) and the 768-byte MAIN.PAL.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "byte_file.h"

namespace mbkassets {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;  // 6-bit components, 0..63

constexpr int PaletteFileBytes = 256 * 3;

Palette ParsePaletteSource(const std::filesystem::path& file);
Bytes EncodePalette(const Palette& palette);
// Refuses a file that is not 768 bytes of components 0..63.
Palette DecodePalette(const Bytes& bytes, const std::filesystem::path& file);
Palette ReadPaletteFile(const std::filesystem::path& file);

// A 6-bit component as 8 bits, spread so 63 becomes 255; distinct 6-bit
// colours stay distinct.
constexpr uint8_t To8Bit(uint8_t component) { return static_cast<uint8_t>(component << 2 | component >> 4); }

}  // namespace mbkassets
