/*
 * Converts the palette between its text source, its file bytes and the in-memory table. Both ways
 * in, the text parser and the byte decoder, accept only components 0..63 and a full set of 256
 * entries, so the encoder and To8Bit can rely on that without checking again.
 */
#include "palette.h"

#include <string>

#include "source_lines.h"
#include "tool_error.h"

namespace mbkassets {

Palette ParsePaletteSource(const std::filesystem::path& file) {
  const auto lines = ReadSourceLines(file);
  Palette palette{};
  // The line that set each entry, 0 while it is unset. It serves both the duplicate message and
  // the search for gaps at the end.
  std::array<int, 256> definedAt{};
  // The last line that is not blank or a comment, where a missing entry is reported; it stays 1
  // when there is none.
  int lastLine = 1;
  for (const auto& line : lines) {
    if (IsCommentOrBlank(line)) continue;
    lastLine = line.number;
    const auto words = SplitWords(line.text);
    if (words.size() != 4) FailAt(file, line.number, "expected 'index r g b'");
    const auto index = ParseNumber(words[0], 0, 255);
    if (!index) FailAt(file, line.number, "index '" + words[0] + "' is not a number 0..255");
    std::array<uint8_t, 3> rgb{};
    for (int c = 0; c < 3; ++c) {
      const auto value = ParseNumber(words[1 + c], 0, 63);
      if (!value) FailAt(file, line.number, "component '" + words[1 + c] + "' is not a number 0..63");
      rgb[c] = static_cast<uint8_t>(*value);
    }
    if (definedAt[*index] != 0)
      FailAt(file, line.number,
             "entry " + std::to_string(*index) + " is already defined on line " + std::to_string(definedAt[*index]));
    definedAt[*index] = line.number;
    palette[*index] = {rgb[0], rgb[1], rgb[2]};
  }
  for (int i = 0; i < 256; ++i)
    if (definedAt[i] == 0) FailAt(file, lastLine, "entry " + std::to_string(i) + " is missing; all 256 are needed");
  return palette;
}

Bytes EncodePalette(const Palette& palette) {
  Bytes bytes;
  bytes.reserve(PaletteFileBytes);
  // Entry i takes bytes 3 * i to 3 * i + 2, so entry 255 ends at byte 767.
  for (const auto& entry : palette) bytes.insert(bytes.end(), {entry.r, entry.g, entry.b});
  return bytes;
}

Palette DecodePalette(const Bytes& bytes, const std::filesystem::path& file) {
  if (bytes.size() != PaletteFileBytes)
    Fail(file.string() + ": " + std::to_string(bytes.size()) + " bytes, a palette file has 768");
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    // A larger component would lose its top bits in To8Bit: 64 would come out as 4, almost black.
    for (int c = 0; c < 3; ++c)
      if (bytes[3 * i + c] > 63) Fail(file.string() + ": entry " + std::to_string(i) + " has a component above 63");
    palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  }
  return palette;
}

Palette ReadPaletteFile(const std::filesystem::path& file) { return DecodePalette(ReadBytes(file), file); }

}  // namespace mbkassets
