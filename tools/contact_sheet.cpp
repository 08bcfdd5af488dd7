/*
 * Loads the palette, the font and the picture files that exist, then works in two passes: the
 * first gives each file's group a position, the second paints it. The passes are separate because
 * the canvas needs its full height before anything is drawn. A file that is not found goes into
 * leftOut and does not stop the run, but finding none at all does.
 */
#include "contact_sheet.h"

#include <algorithm>

#include "font.h"
#include "palette.h"
#include "picture_file.h"
#include "tool_error.h"

namespace mbkassets {

namespace {

constexpr int Scale = 4;
constexpr int Cell = PictureSide * Scale;
constexpr int PictureGap = 4;
constexpr int GroupGap = 24;
constexpr int RowGap = 12;
constexpr int Margin = 12;
constexpr int LabelScale = 2;
constexpr int LabelGap = 4;
constexpr int NumberGap = 2;

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour Background{36, 36, 44};
constexpr Colour LabelColour{255, 255, 255};
constexpr Colour NumberColour{160, 160, 160};

struct Group {
  std::string name;
  std::vector<Picture> pictures;
  int x = 0, y = 0;
  // Each picture takes a cell and a gap, less the gap after the last one: four pictures give 4 *
  // 44 - 4 = 172. This counts on at least one picture, which DecodePictures ensures.
  int Width() const { return static_cast<int>(pictures.size()) * (Cell + PictureGap) - PictureGap; }
};

class Canvas {
 public:
  Canvas(int width, int height) {
    image_.width = width;
    image_.height = height;
    image_.rgb.resize(static_cast<size_t>(width) * height * 3);
    Fill(0, 0, width, height, Background);
  }
  void Fill(int x0, int y0, int w, int h, Colour c) {
    // Clipped on all four sides, so a rectangle that reaches past an edge is cut off and not
    // written outside the buffer.
    for (int y = std::max(y0, 0); y < std::min(y0 + h, image_.height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x0 + w, image_.width); ++x) {
        uint8_t* p = &image_.rgb[(static_cast<size_t>(y) * image_.width + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
  }
  void Text(const Font& font, const std::string& text, int x, int y, int scale, Colour c) {
    // unsigned char keeps codes 128..255 from turning into negative glyph indices.
    for (unsigned char code : text) {
      for (int r = 0; r < font.height; ++r)
        for (int k = 0; k < font.width; ++k)
          if (font.glyphs[code][r] & (0x80 >> k)) Fill(x + k * scale, y + r * scale, scale, scale, c);
      x += font.width * scale;
    }
  }
  // Moves the pixels out, so nothing may be drawn on the canvas afterwards.
  RgbImage Take() { return std::move(image_); }

 private:
  RgbImage image_;
};

Colour At8Bit(const Palette& palette, uint8_t index) {
  return {To8Bit(palette[index].r), To8Bit(palette[index].g), To8Bit(palette[index].b)};
}

}  // namespace

ContactSheet MakeContactSheet(const std::filesystem::path& dataFolder) {
  const Palette palette = ReadPaletteFile(dataFolder / "MAIN.PAL");
  const Font font = DecodeFont(ReadBytes(dataFolder / "scr13.FNT"), dataFolder / "scr13.FNT");

  ContactSheet sheet;
  std::vector<Group> groups;
  for (const auto& base : PictureFileBases()) {
    const auto file = dataFolder / (base + ".blk");
    if (!std::filesystem::exists(file)) {
      sheet.leftOut.push_back(base + ".blk");
      continue;
    }
    groups.push_back({base + ".blk", DecodePictures(ReadBytes(file), file)});
  }
  if (groups.empty()) Fail(dataFolder.string() + ": no picture files to show");

  const int numberHeight = font.height;
  const int labelHeight = font.height * LabelScale;
  const int groupHeight = labelHeight + LabelGap + Cell + NumberGap + numberHeight;
  int rowWidth = 0;
  // The widest group sets the row width, so any group fits on a row of its own: 21 blocks need 21
  // * 44 - 4 = 920 pixels.
  for (const auto& g : groups) rowWidth = std::max(rowWidth, g.Width());
  // Room for four creature files a row even when the blocks are missing.
  constexpr int FourFilesOfFour = 4 * (4 * (Cell + PictureGap) - PictureGap) + 3 * GroupGap;
  rowWidth = std::max(rowWidth, FourFilesOfFour);

  // Lay the files out left to right, a new row when the next would not fit.
  int x = 0, y = 0;
  for (auto& g : groups) {
    // x already includes the gap after the previous group. Behind a group of 920 it is 944, so in
    // a row of 920 the next group starts a new one.
    if (x > 0 && x + g.Width() > rowWidth) {
      x = 0;
      y += groupHeight + RowGap;
    }
    g.x = Margin + x;
    g.y = Margin + y;
    x += g.Width() + GroupGap;
  }
  // y is the top of the last row, so one more group height closes the sheet.
  Canvas canvas(Margin * 2 + rowWidth, Margin * 2 + y + groupHeight);
  for (const auto& g : groups) {
    canvas.Text(font, g.name, g.x, g.y, LabelScale, LabelColour);
    const int top = g.y + labelHeight + LabelGap;
    for (size_t k = 0; k < g.pictures.size(); ++k) {
      const int left = g.x + static_cast<int>(k) * (Cell + PictureGap);
      // Each palette index becomes a 4 x 4 square. Colour 0 is painted like the others here, not
      // left clear as in the icons.
      for (int py = 0; py < PictureSide; ++py)
        for (int px = 0; px < PictureSide; ++px)
          canvas.Fill(left + px * Scale, top + py * Scale, Scale, Scale, At8Bit(palette, g.pictures[k].At(px, py)));
      const std::string number = std::to_string(k);
      const int numberWidth = static_cast<int>(number.size()) * font.width;
      // Centred under its picture: two digits in a font 6 wide take 12 pixels and start 14 in from
      // the left.
      canvas.Text(font, number, left + (Cell - numberWidth) / 2, top + Cell + NumberGap, 1, NumberColour);
    }
  }
  sheet.image = canvas.Take();
  return sheet;
}

}  // namespace mbkassets
