#include "text/font.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "services/data_lookup.h"
#include "services/drawing.h"
#include "text/detail/glyph.h"

namespace text {

namespace {

constexpr int MaxGlyphWidth = 8;
constexpr int MaxGlyphHeight = 16;

// A font set up by hand may hold sizes no file would be allowed to; drawing
// never reads past one row byte or one slot.
int UsableWidth(const Font& font) { return std::clamp<int>(font.glyphWidth, 0, MaxGlyphWidth); }
int UsableHeight(const Font& font) { return std::clamp<int>(font.glyphHeight, 0, MaxGlyphHeight); }

platform::Status Refuse(const std::string& file, const std::string& fault) {
  return platform::Fail(platform::Error{file + ": " + fault});
}

}  // namespace

namespace detail {

void DrawGlyph(platform::Framebuffer& screen, const Font& font, int code, int x, int y, int colour) {
  if (code < 0 || code > 255) return;
  const auto& rows = font.glyphs[static_cast<size_t>(code)];
  int width = UsableWidth(font);
  int height = UsableHeight(font);
  for (int r = 0; r < height; ++r)
    for (int k = 0; k < width; ++k)
      if (rows[static_cast<size_t>(r)] & (0x80 >> k)) services::PutPixelClipped(screen, x + k, y + r, colour);
}

}  // namespace detail

platform::Status LoadFont(platform::Machine& machine, services::FileSystem& files, Font& font,
                          const std::string& baseName) {
  std::string name = baseName + ".FNT";
  std::string file = services::FindDataFile(files, machine, name).string();

  // The file holds the header and exactly the 256 glyphs it asks for. The
  // read is refused at the largest font there can be, so that an endless
  // or huge file costs nothing.
  auto read = services::ReadWholeFile(files, file, 2 + 256 * MaxGlyphHeight, services::Excess::Refuse);
  if (!read) {
    if (read.error().missing) return Refuse(file, "font file not found");
    return Refuse(file, "font file cannot be read: " + read.error().reason);
  }
  const std::vector<uint8_t>& bytes = *read;
  const size_t got = bytes.size();
  if (got < 2) return Refuse(file, "font file ends before its glyph width and height");

  int width = bytes[0];
  int height = bytes[1];
  if (width < 1 || width > MaxGlyphWidth)
    return Refuse(file, "glyph width " + std::to_string(width) + " is outside 1..8");
  if (height < 1 || height > MaxGlyphHeight)
    return Refuse(file, "glyph height " + std::to_string(height) + " is outside 1..16");
  const size_t expected = 2 + 256 * static_cast<size_t>(height);
  if (got != expected)
    return Refuse(file, "the font file is " + std::to_string(got) + " bytes long; 256 glyphs of " +
                            std::to_string(width) + " x " + std::to_string(height) + " need " +
                            std::to_string(expected));

  // Rows past the first H of a slot keep what they held.
  Font loaded = font;
  loaded.glyphWidth = static_cast<int16_t>(width);
  loaded.glyphHeight = static_cast<int16_t>(height);
  for (size_t j = 0; j + 2 < expected; ++j)
    loaded.glyphs[j / static_cast<size_t>(height)][j % static_cast<size_t>(height)] = bytes[2 + j];
  font = loaded;
  return {};
}

void DrawChar(platform::Framebuffer& screen, const Font& font, int16_t code, int16_t x, int16_t y, int16_t colour) {
  detail::DrawGlyph(screen, font, code, x, y, colour);
}

void DrawString(platform::Framebuffer& screen, const Font& font, const std::string& text, int16_t& x, int16_t y,
                int16_t colour) {
  for (char c : text) {
    detail::DrawGlyph(screen, font, static_cast<unsigned char>(c), x, y, colour);
    x = static_cast<int16_t>(x + font.glyphWidth);
  }
}

void DrawText(platform::Framebuffer& screen, const Font& font, const std::string& text, int16_t x, int16_t y,
              int16_t colour) {
  // Rounded half to even, as the old program's floating point did.
  int lineStart = static_cast<int>(std::nearbyint(x + 0.5 * font.glyphWidth));
  int penY = static_cast<int>(std::nearbyint(y + 0.25 * font.glyphHeight));
  int penX = lineStart;
  for (char c : text) {
    if (detail::IsLineSeparator(c)) {
      penY += font.glyphHeight;
      penX = lineStart;
      continue;
    }
    detail::DrawGlyph(screen, font, static_cast<unsigned char>(c), penX, penY, colour);
    penX += font.glyphWidth;
  }
}

int16_t TextWidth(const Font& font, const std::string& text) {
  return static_cast<int16_t>(static_cast<int>(text.size()) * font.glyphWidth);
}

}  // namespace text
