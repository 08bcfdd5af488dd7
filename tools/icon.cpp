/*
 * Turns one picture into an icon, either as RGBA pixels at a requested size or as SVG text. Both
 * forms go through the picture row by row, leave out colour 0 and widen the palette's 6-bit
 * components to 8 bits.
 */
#include "icon.h"

#include <cstdio>

#include "tool_error.h"

namespace mbkassets {

RgbaImage MakeIcon(const Picture& picture, const Palette& palette, int size) {
  if (size < PictureSide || size > 1024)
    Fail("an icon is " + std::to_string(PictureSide) + " to 1024 pixels wide, not " + std::to_string(size));
  const int scale = size / PictureSide;
  // A size of 64 gives scale 6 and margin 2. When the remainder is odd, the spare pixel falls at
  // the right and bottom.
  const int margin = (size - scale * PictureSide) / 2;
  // Zero-filled, so alpha starts at 0 and the margin and skipped pixels stay transparent.
  RgbaImage icon{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0)};
  for (int y = 0; y < PictureSide * scale; ++y) {
    for (int x = 0; x < PictureSide * scale; ++x) {
      const uint8_t index = picture.At(x / scale, y / scale);
      if (index == 0) continue;
      uint8_t* pixel = &icon.rgba[(static_cast<size_t>(margin + y) * size + margin + x) * 4];
      pixel[0] = To8Bit(palette[index].r);
      pixel[1] = To8Bit(palette[index].g);
      pixel[2] = To8Bit(palette[index].b);
      pixel[3] = 255;
    }
  }
  return icon;
}

std::string MakeIconSvg(const Picture& picture, const Palette& palette) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 10 10\" "
      "shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < PictureSide; ++y) {
    for (int x = 0; x < PictureSide; ++x) {
      const uint8_t index = picture.At(x, y);
      if (index == 0) continue;
      char square[96];
      // One view box unit is one picture pixel, so x and y need no scaling. A line takes 56
      // characters, which fits the buffer.
      std::snprintf(square, sizeof square,
                    "<rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"#%02x%02x%02x\"/>\n", x, y,
                    To8Bit(palette[index].r), To8Bit(palette[index].g), To8Bit(palette[index].b));
      svg += square;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace mbkassets
