#include "platform/present.h"

#include <algorithm>
#include <cstring>

namespace platform {

PixelLut MapPalette(const Palette& palette, const PixelLayout& layout) {
  PixelLut lut{};
  for (int i = 0; i < 256; ++i) {
    const Rgb& c = palette[i];
    lut[i] = layout.alwaysSet | uint32_t{Expand6(c.r)} << layout.redShift |
             uint32_t{Expand6(c.g)} << layout.greenShift | uint32_t{Expand6(c.b)} << layout.blueShift;
  }
  return lut;
}

namespace {

// The scale as a constant lets the compiler unroll the inner writes; the
// first output row of each screen row is converted, the others copied.
template <int Scale>
void ConvertRows(const uint8_t* src, const PixelLut& lut, PixelTarget target) {
  constexpr int rowPixels = ScreenWidth * Scale;
  uint32_t* out = target.pixels;
  for (int y = 0; y < ScreenHeight; ++y, src += ScreenWidth) {
    uint32_t* row = out;
    for (int x = 0; x < ScreenWidth; ++x) {
      uint32_t p = lut[src[x]];
      for (int k = 0; k < Scale; ++k) *row++ = p;
    }
    for (int k = 1; k < Scale; ++k) std::memcpy(out + k * target.pitch, out, rowPixels * sizeof(uint32_t));
    out += Scale * target.pitch;
  }
}

void ConvertRowsAnyScale(const uint8_t* src, const PixelLut& lut, PixelTarget target, int scale) {
  const int rowPixels = ScreenWidth * scale;
  uint32_t* out = target.pixels;
  for (int y = 0; y < ScreenHeight; ++y, src += ScreenWidth) {
    uint32_t* row = out;
    for (int x = 0; x < ScreenWidth; ++x) row = std::fill_n(row, scale, lut[src[x]]);
    for (int k = 1; k < scale; ++k) std::memcpy(out + k * target.pitch, out, rowPixels * sizeof(uint32_t));
    out += static_cast<ptrdiff_t>(scale) * target.pitch;
  }
}

}  // namespace

void ConvertAndScale(const Framebuffer& display, const PixelLut& lut, PixelTarget target, int scale) {
  switch (scale) {
    case 1:
      ConvertRows<1>(display.data(), lut, target);
      break;
    case 2:
      ConvertRows<2>(display.data(), lut, target);
      break;
    case 3:
      ConvertRows<3>(display.data(), lut, target);
      break;
    case 4:
      ConvertRows<4>(display.data(), lut, target);
      break;
    default:
      ConvertRowsAnyScale(display.data(), lut, target, std::max(scale, 1));
      break;
  }
}

void RenderTextScreen(const TextScreen& text, const BuiltinFontTable& font, const PixelLut& lut, bool cursorOn,
                      PixelTarget target, int scale) {
  scale = std::max(scale, 1);
  const int rowPixels = TextScreenWidth * scale;
  // The cursor covers two lines near the foot of the cell, as the text
  // modes drew it by default.
  constexpr int cursorTop = 13, cursorBottom = 14;
  for (int row = 0; row < TextRows; ++row) {
    for (int line = 0; line < TextCellHeight; ++line) {
      uint32_t* out = target.pixels + static_cast<ptrdiff_t>((row * TextCellHeight + line) * scale) * target.pitch;
      uint32_t* p = out;
      for (int column = 0; column < TextColumns; ++column) {
        const TextCell& cell = text.At(row, column);
        uint32_t fg = lut[cell.attribute & 0x0F];
        uint32_t bg = lut[(cell.attribute >> 4) & 0x07];
        uint8_t bits = font[cell.character * 8 + line / 2];
        if (cursorOn && row == text.cursorRow && column == text.cursorColumn && line >= cursorTop &&
            line <= cursorBottom)
          bits = 0xFF;
        for (int bit = 7; bit >= 0; --bit) p = std::fill_n(p, scale, (bits >> bit) & 1 ? fg : bg);
      }
      for (int k = 1; k < scale; ++k) std::memcpy(out + k * target.pitch, out, rowPixels * sizeof(uint32_t));
    }
  }
}

int FitScale(int areaWidth, int areaHeight, int width, int height) {
  if (width <= 0 || height <= 0) return 1;
  return std::max(1, std::min(areaWidth / width, areaHeight / height));
}

}  // namespace platform
