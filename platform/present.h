// The pictures a window shows, made from the Machine without any window:
// the display memory through the colour registers, or the 80 x 25 text
// screen, as 32-bit pixels scaled by whole multiples. The SDL host draws
// with these into its window surface; the benchmarks time them alone.
#pragma once

#include <array>
#include <cstdint>

#include "platform/builtin_font.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace platform {

// Where each 8-bit component goes in a 32-bit window pixel.
struct PixelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
  uint32_t alwaysSet = 0;  // an alpha channel, fully opaque
};

// One window pixel per colour register.
using PixelLut = std::array<uint32_t, 256>;

// A 6-bit colour component as the 8-bit one a window shows: 63 is 255.
constexpr uint8_t Expand6(uint8_t v) { return static_cast<uint8_t>(((v & 63) * 255 + 31) / 63); }

PixelLut MapPalette(const Palette& palette, const PixelLayout& layout);

// What a host last showed of the machine, so that it presents only when
// something changed: the mode, and the text screen with its cursor or the
// visible display memory with the palette.
class ShownScreen {
 public:
  // The machine's screen is not what was shown, or the blinking cursor
  // turned on or off (cursorOn: the cursor is drawn in this phase).
  bool Differs(const Machine& machine) const;
  bool CursorDiffers(bool cursorOn) const { return cursorOn != cursorOn_; }
  void Remember(const Machine& machine, bool cursorOn);

 private:
  std::array<uint8_t, VisibleBytes> display_{};
  Palette palette_{};
  VideoMode mode_ = VideoMode::Text;
  std::array<TextCell, TextColumns * TextRows> text_{};
  int cursorRow_ = -1, cursorColumn_ = -1;
  bool cursorVisible_ = false, cursorOn_ = false;
};

// 32-bit pixels to draw into; pitch counts pixels, not bytes.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;
};

constexpr int TextCellWidth = 8;
constexpr int TextCellHeight = 16;                            // the 8 x 8 glyphs at double height
constexpr int TextScreenWidth = TextColumns * TextCellWidth;  // 640
constexpr int TextScreenHeight = TextRows * TextCellHeight;   // 400

// The visible 320 x 200 of the display memory through `lut`, each pixel
// becoming scale x scale; the target holds 320 * scale x 200 * scale.
void ConvertAndScale(const Framebuffer& display, const PixelLut& lut, PixelTarget target, int scale);

// The text screen at 640 x 400 times scale: glyphs of `font`, colours of
// the cell attributes from lut entries 0..15 (background 0..7), and the
// cursor as an underline when cursorOn.
void RenderTextScreen(const TextScreen& text, const BuiltinFontTable& font, const PixelLut& lut, bool cursorOn,
                      PixelTarget target, int scale);

// A picture of sourceWidth x sourceHeight shrunk into a smaller one of
// targetWidth x targetHeight: each target pixel is the mean of the source
// pixels it covers, byte by byte, so that lines thinner than a target
// pixel show as fainter lines instead of vanishing. The source pitch is
// sourceWidth.
void ShrinkPixels(const uint32_t* source, int sourceWidth, int sourceHeight, PixelTarget target, int targetWidth,
                  int targetHeight);

// The largest width x height of the aspect of width x height that fits in
// the area (at least 1 x 1): where a picture too large for the window is
// shown shrunk.
struct FitSize {
  int width, height;
};
FitSize FitAspect(int areaWidth, int areaHeight, int width, int height);

// The largest whole multiple of width x height that fits in the area, at
// least 1.
int FitScale(int areaWidth, int areaHeight, int width, int height);

}  // namespace platform
