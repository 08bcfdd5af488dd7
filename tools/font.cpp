#include "font.h"

#include <cstdio>
#include <optional>

#include "source_lines.h"
#include "tool_error.h"

namespace mbkassets {

namespace {

bool IsGlyphRow(const std::string& text) {
  for (char c : text)
    if (c != '#' && c != '.') return false;
  return true;
}

// `width N` or `height N`.
int ParseSize(const std::filesystem::path& file, const SourceLine& line, const std::vector<std::string>& words,
              std::optional<int> seen, int max) {
  if (seen) FailAt(file, line.number, "'" + words[0] + "' is given twice");
  const auto value = words.size() == 2 ? ParseNumber(words[1], 1, max) : std::nullopt;
  if (!value) FailAt(file, line.number, "expected '" + words[0] + " N' with N 1.." + std::to_string(max));
  return *value;
}

}  // namespace

Font ParseFontSource(const std::filesystem::path& file) {
  const auto lines = ReadSourceLines(file);
  std::optional<int> width, height;
  std::array<bool, 256> defined{};
  Font font;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    if (line.text.empty()) continue;
    // A stray glyph row would otherwise pass for a comment.
    if (width && static_cast<int>(line.text.size()) == *width && IsGlyphRow(line.text))
      FailAt(file, line.number, "a glyph row outside a glyph (too many rows above?)");
    if (line.text[0] == '#') continue;
    const auto words = SplitWords(line.text);
    if (words[0] == "width") {
      width = ParseSize(file, line, words, width, MaxGlyphWidth);
    } else if (words[0] == "height") {
      height = ParseSize(file, line, words, height, MaxGlyphHeight);
    } else if (words[0] == "glyph") {
      if (!width || !height) FailAt(file, line.number, "'width' and 'height' must come before the first glyph");
      const auto code = words.size() >= 2 ? ParseNumber(words[1], 0, 255) : std::nullopt;
      if (!code) FailAt(file, line.number, "expected 'glyph N' with a character code N 0..255");
      if (defined[*code]) FailAt(file, line.number, "glyph " + std::to_string(*code) + " is given twice");
      defined[*code] = true;
      for (int r = 0; r < *height; ++r) {
        if (++i >= lines.size())
          FailAt(file, line.number,
                 "the glyph ends after " + std::to_string(r) + " of " + std::to_string(*height) + " rows");
        const auto& row = lines[i];
        if (static_cast<int>(row.text.size()) != *width || !IsGlyphRow(row.text))
          FailAt(file, row.number,
                 "expected a row of " + std::to_string(*width) + " characters '#' (lit) or '.' (clear)");
        uint8_t bits = 0;
        for (int k = 0; k < *width; ++k)
          if (row.text[k] == '#') bits |= static_cast<uint8_t>(0x80 >> k);
        font.glyphs[*code][r] = bits;
      }
    } else {
      FailAt(file, line.number, "expected 'width', 'height', 'glyph' or a comment, found '" + words[0] + "'");
    }
  }
  if (!width || !height) FailAt(file, lines.empty() ? 1 : lines.back().number, "'width' and 'height' are needed");
  font.width = *width;
  font.height = *height;
  return font;
}

Bytes EncodeFont(const Font& font) {
  Bytes bytes{static_cast<uint8_t>(font.width), static_cast<uint8_t>(font.height)};
  for (const auto& glyph : font.glyphs) bytes.insert(bytes.end(), glyph.begin(), glyph.begin() + font.height);
  return bytes;
}

Font DecodeFont(const Bytes& bytes, const std::filesystem::path& file) {
  if (bytes.size() < 2) Fail(file.string() + ": too short for a font file");
  Font font;
  font.width = bytes[0];
  font.height = bytes[1];
  if (font.width < 1 || font.width > MaxGlyphWidth || font.height < 1 || font.height > MaxGlyphHeight)
    Fail(file.string() + ": glyph size " + std::to_string(font.width) + " x " + std::to_string(font.height) +
         " is out of range");
  if (bytes.size() < 2 + 256u * font.height) Fail(file.string() + ": the file ends before the last glyph");
  for (int n = 0; n < 256; ++n)
    for (int r = 0; r < font.height; ++r) font.glyphs[n][r] = bytes[2 + n * font.height + r];
  return font;
}

std::string BuiltinFontSource(const Font& font, const std::string& madeFrom) {
  constexpr int CellRows = 8;
  std::string out;
  out += "// Made at build time by mbkassets from " + madeFrom + ". Do not edit.\n";
  out += "#include \"platform/builtin_font.h\"\n\nnamespace platform {\n\n";
  out += "const BuiltinFontTable& BuiltinFont() {\n  static constexpr BuiltinFontTable table = {{\n";
  for (int n = 0; n < 256; ++n) {
    out += "      ";
    for (int r = 0; r < CellRows; ++r) {
      const uint8_t row = r < font.height ? static_cast<uint8_t>(font.glyphs[n][r] >> 1) : 0;
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x,", row);
      out += hex;
      if (r + 1 < CellRows) out += ' ';
    }
    out += "  // " + std::to_string(n) + "\n";
  }
  out += "  }};\n  return table;\n}\n\n}  // namespace platform\n";
  return out;
}

}  // namespace mbkassets
