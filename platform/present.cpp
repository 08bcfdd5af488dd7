/*
 * Turns the machine's screen into 32-bit pixels and keeps a copy of what was last shown. Colours
 * go through a table of 256 ready window pixels, so drawing costs one lookup per pixel. In both
 * video modes one output row is built and then copied down for the rest of the scale. FitScale and
 * FitAspect give the sizes a host draws at, and ShrinkPixels reduces a full-size picture when the
 * window is smaller. ShownScreen compares the machine with the copy its last Remember took.
 */
#include "platform/present.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

// Each component is widened to 32 bits before its shift, so no shift runs in signed int. With the
// default layout, red 63, green 32, blue 0 expand to 255, 130, 0 and give 0xFF8200. alwaysSet goes
// into every entry, so drawing code need not think of alpha.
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
    // pitch counts pixels, so it steps the pointer directly, while memcpy wants bytes. Only
    // rowPixels are copied: whatever lies between the picture and the end of the pitch stays
    // untouched.
    for (int k = 1; k < Scale; ++k) std::memcpy(out + k * target.pitch, out, rowPixels * sizeof(uint32_t));
    out += Scale * target.pitch;
  }
}

void ConvertRowsAnyScale(const uint8_t* src, const PixelLut& lut, PixelTarget target, int scale) {
  const int rowPixels = ScreenWidth * scale;
  uint32_t* out = target.pixels;
  for (int y = 0; y < ScreenHeight; ++y, src += ScreenWidth) {
    uint32_t* row = out;
    // fill_n returns the position after the last pixel written, which is where the next source
    // pixel starts.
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
      // Zero and negative scales land here too and are drawn at 1, so the target must hold at
      // least one full unscaled picture.
      ConvertRowsAnyScale(display.data(), lut, target, std::max(scale, 1));
      break;
  }
}

namespace {

// One line of pixels of one text row, at a constant scale.
template <int Scale>
void RenderTextLine(const TextScreen& text, const BuiltinFontTable& font, const PixelLut& lut, int row, int line,
                    int cursorColumn, uint32_t* out) {
  for (int column = 0; column < TextColumns; ++column) {
    const TextCell& cell = text.At(row, column);
    // The low four bits pick the foreground and bits 4 to 6 the background: 0x1F is entry 15 on
    // entry 1. Bit 7 is ignored, so 0x9F looks the same.
    const uint32_t fg = lut[cell.attribute & 0x0F];
    const uint32_t bg = lut[(cell.attribute >> 4) & 0x07];
    const unsigned bits = column == cursorColumn ? 0xFFu : font[cell.character * 8 + line / 2];
    for (int bit = 0; bit < 8; ++bit) {
      // The top bit is the leftmost pixel; bits shifted beyond it are masked off.
      const uint32_t p = (bits << bit) & 0x80 ? fg : bg;
      for (int k = 0; k < Scale; ++k) *out++ = p;
    }
  }
}

void RenderTextLineAnyScale(const TextScreen& text, const BuiltinFontTable& font, const PixelLut& lut, int row,
                            int line, int cursorColumn, uint32_t* out, int scale) {
  for (int column = 0; column < TextColumns; ++column) {
    const TextCell& cell = text.At(row, column);
    const uint32_t fg = lut[cell.attribute & 0x0F];
    const uint32_t bg = lut[(cell.attribute >> 4) & 0x07];
    const unsigned bits = column == cursorColumn ? 0xFFu : font[cell.character * 8 + line / 2];
    for (int bit = 0; bit < 8; ++bit) out = std::fill_n(out, scale, (bits << bit) & 0x80 ? fg : bg);
  }
}

}  // namespace

void RenderTextScreen(const TextScreen& text, const BuiltinFontTable& font, const PixelLut& lut, bool cursorOn,
                      PixelTarget target, int scale) {
  // Must come before rowPixels and the row offsets, which are all built from the scale.
  scale = std::max(scale, 1);
  const int rowPixels = TextScreenWidth * scale;
  // The cursor covers two lines near the foot of the cell, as the text
  // modes drew it by default.
  constexpr int cursorTop = 13, cursorBottom = 14;
  for (int row = 0; row < TextRows; ++row) {
    for (int line = 0; line < TextCellHeight; ++line) {
      uint32_t* out = target.pixels + static_cast<ptrdiff_t>((row * TextCellHeight + line) * scale) * target.pitch;
      auto cursorOnLine = [&](int l) {
        return cursorOn && row == text.cursorRow && l >= cursorTop && l <= cursorBottom;
      };
      const int cursorColumn = cursorOnLine(line) ? text.cursorColumn : -1;
      // The second line of a glyph row is the first again, unless the
      // cursor starts or ends between them.
      const bool repeat = line % 2 == 1 && cursorOnLine(line) == cursorOnLine(line - 1);
      if (repeat) {
        std::memcpy(out, out - static_cast<ptrdiff_t>(scale) * target.pitch, rowPixels * sizeof(uint32_t));
      } else if (scale == 1) {
        RenderTextLine<1>(text, font, lut, row, line, cursorColumn, out);
      } else if (scale == 2) {
        RenderTextLine<2>(text, font, lut, row, line, cursorColumn, out);
      } else {
        RenderTextLineAnyScale(text, font, lut, row, line, cursorColumn, out, scale);
      }
      for (int k = 1; k < scale; ++k) std::memcpy(out + k * target.pitch, out, rowPixels * sizeof(uint32_t));
    }
  }
}

void ShrinkPixels(const uint32_t* source, int sourceWidth, int sourceHeight, PixelTarget target, int targetWidth,
                  int targetHeight) {
  if (targetWidth <= 0 || targetHeight <= 0) return;
  // The source columns each target column covers, worked out once.
  std::vector<int> firstColumn(static_cast<size_t>(targetWidth) + 1);
  // Neighbouring columns share a boundary, so no source column is skipped or counted twice when
  // shrinking. From 640 to 480 the boundaries run 0, 1, 2, 4: the first three targets cover 1, 1
  // and 2 columns. The extra last entry equals sourceWidth.
  for (int x = 0; x <= targetWidth; ++x)
    firstColumn[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * sourceWidth / targetWidth);
  for (int y = 0; y < targetHeight; ++y) {
    const int top = static_cast<int>(static_cast<int64_t>(y) * sourceHeight / targetHeight);
    // At least one source row is covered even if the target is the taller one; with the same rule
    // for columns, count is never zero in the division below.
    const int bottom = std::max(top + 1, static_cast<int>(static_cast<int64_t>(y + 1) * sourceHeight / targetHeight));
    uint32_t* out = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch;
    for (int x = 0; x < targetWidth; ++x) {
      const int left = firstColumn[static_cast<size_t>(x)];
      const int right = std::max(left + 1, firstColumn[static_cast<size_t>(x) + 1]);
      uint32_t sums[4] = {0, 0, 0, 0};
      for (int sy = top; sy < bottom; ++sy) {
        const uint32_t* row = source + static_cast<ptrdiff_t>(sy) * sourceWidth;
        for (int sx = left; sx < right; ++sx)
          for (int b = 0; b < 4; ++b) sums[b] += (row[sx] >> (8 * b)) & 0xFF;
      }
      const uint32_t count = static_cast<uint32_t>((bottom - top) * (right - left));
      uint32_t pixel = 0;
      // Adding half of count rounds to nearest: bytes 255 and 0 give (255 + 1) / 2 = 128. A mean
      // cannot pass 255, so no byte spills into the next, whatever the colour layout.
      for (int b = 0; b < 4; ++b) pixel |= ((sums[b] + count / 2) / count) << (8 * b);
      out[x] = pixel;
    }
  }
}

// Tries the full width first and falls back to the full height. For 640 x 400 in an area of 600 x
// 300, the height would be 375, so it becomes 300 and the width 480. Truncation can reach 0, hence
// the final minimum of 1.
FitSize FitAspect(int areaWidth, int areaHeight, int width, int height) {
  if (width <= 0 || height <= 0) return {1, 1};
  int w = std::max(1, areaWidth);
  int h = static_cast<int>(static_cast<int64_t>(w) * height / width);
  if (h > areaHeight) {
    h = std::max(1, areaHeight);
    w = static_cast<int>(static_cast<int64_t>(h) * width / height);
  }
  return {std::max(1, w), std::max(1, h)};
}

// Never returns 0, so the result can be larger than the area; the SDL host's Present then draws
// through its scratch surface.
int FitScale(int areaWidth, int areaHeight, int width, int height) {
  if (width <= 0 || height <= 0) return 1;
  return std::max(1, std::min(areaWidth / width, areaHeight / height));
}

namespace {

// Whether two blocks of bytes are the same. The page's C library compares
// a byte at a time, and a host looks for a change of the whole screen on
// every pass that it polls: there, eight bytes at a time.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size) {
#if defined(__EMSCRIPTEN__)
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t x, y;
    // Copying into x and y allows blocks of any alignment.
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < size; ++i)
    if (a[i] != b[i]) return false;
  return true;
#else
  return std::memcmp(a, b, size) == 0;
#endif
}

}  // namespace

// The mode is compared first because the saved data is current only for the mode last remembered.
// Text mode ignores the palette, and the blink phase is left to CursorDiffers.
bool ShownScreen::Differs(const Machine& machine) const {
  if (machine.mode != mode_) return true;
  if (machine.mode == VideoMode::Text)
    return machine.text.Cells() != text_ || machine.text.cursorRow != cursorRow_ ||
           machine.text.cursorColumn != cursorColumn_ || machine.text.cursorVisible != cursorVisible_;
  return machine.palette != palette_ || !SameBytes(machine.display.data(), display_.data(), VisibleBytes);
}

// Saves only the current mode's data; what is kept for the other mode goes stale, which the mode
// test in Differs makes harmless.
void ShownScreen::Remember(const Machine& machine, bool cursorOn) {
  mode_ = machine.mode;
  if (machine.mode == VideoMode::Text) {
    text_ = machine.text.Cells();
    cursorRow_ = machine.text.cursorRow;
    cursorColumn_ = machine.text.cursorColumn;
    cursorVisible_ = machine.text.cursorVisible;
  } else {
    palette_ = machine.palette;
    std::memcpy(display_.data(), machine.display.data(), VisibleBytes);
  }
  cursorOn_ = cursorOn;
}

}  // namespace platform
