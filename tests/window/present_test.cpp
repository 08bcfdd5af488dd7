#include "platform/present.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_host.h"

namespace platform {
namespace {

TEST(Present, SixBitComponentsWidenWithRounding) {
  struct Case {
    uint8_t in, out;
  };
  for (Case c : {Case{0, 0}, Case{1, 4}, Case{21, 85}, Case{32, 130}, Case{42, 170}, Case{45, 182}, Case{63, 255},
                 Case{64 + 63, 255}})
    EXPECT_EQ(Expand6(c.in), c.out) << int{c.in};
}

TEST(Present, PaletteMapsToTheWindowsPixelLayout) {
  Palette p{};
  p[7] = {63, 0, 42};
  PixelLut xrgb = MapPalette(p, PixelLayout{16, 8, 0, 0xFF000000});
  EXPECT_EQ(xrgb[7], 0xFFFF00AAu);
  EXPECT_EQ(xrgb[0], 0xFF000000u);
  PixelLut xbgr = MapPalette(p, PixelLayout{0, 8, 16, 0});
  EXPECT_EQ(xbgr[7], 0x00AA00FFu);
}

TEST(Present, FitScaleIsTheLargestWholeMultipleAtLeastOne) {
  struct Case {
    int w, h, scale;
  };
  for (Case c :
       {Case{640, 400, 2}, Case{959, 600, 2}, Case{960, 600, 3}, Case{1920, 1080, 5}, Case{319, 200, 1}, Case{0, 0, 1}})
    EXPECT_EQ(FitScale(c.w, c.h, ScreenWidth, ScreenHeight), c.scale) << c.w << "x" << c.h;
}

// Every scale, the unrolled ones and the general one, against the plain
// definition: window pixel (X, Y) shows screen pixel (X / s, Y / s). The
// target is wider than the picture; what lies beside it stays untouched.
class ConvertAndScaleTest : public testing::TestWithParam<int> {};

TEST_P(ConvertAndScaleTest, EveryWindowPixelShowsItsScreenPixel) {
  const int s = GetParam();
  Framebuffer display{};
  for (int i = 0; i < 65536; ++i) display[i] = static_cast<uint8_t>((i % 320) ^ (i / 320 * 7));
  PixelLut lut{};
  for (int i = 0; i < 256; ++i) lut[i] = 0x01000000u * static_cast<uint32_t>(i) + 0x5A5A5Au;
  const int width = ScreenWidth * s, height = ScreenHeight * s, pitch = width + 13;
  constexpr uint32_t untouched = 0xDEADBEEF;
  std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * height, untouched);
  ConvertAndScale(display, lut, PixelTarget{pixels.data(), pitch}, s);
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < pitch; ++x) {
      uint32_t want = x < width ? lut[display[(y / s) * ScreenWidth + x / s]] : untouched;
      if (pixels[static_cast<size_t>(y) * pitch + x] != want && ++wrong <= 5)
        ADD_FAILURE() << "scale " << s << " pixel (" << x << ", " << y << ")";
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, ConvertAndScaleTest, testing::Values(1, 2, 3, 4, 5),
                         [](const testing::TestParamInfo<int>& info) { return "Times" + std::to_string(info.param); });

// A text screen with one glyph: an 'A' whose rows are all different, in
// yellow on blue at row 2, column 3.
class TextScreenPicture : public testing::Test {
 protected:
  void SetUp() override {
    for (int line = 0; line < 8; ++line) font[65 * 8 + line] = static_cast<uint8_t>(0x81 | (1 << (line % 6 + 1)));
    text.At(2, 3) = TextCell{65, 0x1E};
    for (int i = 0; i < 16; ++i) lut[i] = 0x100u + static_cast<uint32_t>(i);
    text.cursorRow = 2;
    text.cursorColumn = 3;
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * TextScreenWidth * scale + x]; }
  void Render(int s, bool cursorOn) {
    scale = s;
    pixels.assign(static_cast<size_t>(TextScreenWidth * s) * TextScreenHeight * s, 0);
    RenderTextScreen(text, font, lut, cursorOn, PixelTarget{pixels.data(), TextScreenWidth * s}, s);
  }
  BuiltinFontTable font{};
  TextScreen text;
  PixelLut lut{};
  std::vector<uint32_t> pixels;
  int scale = 1;
};

TEST_F(TextScreenPicture, GlyphsAtDoubleHeightInTheCellsColours) {
  for (int s : {1, 2}) {
    Render(s, false);
    const uint32_t yellow = lut[14], blue = lut[1], black = lut[0];
    for (int line = 0; line < 16; ++line)
      for (int bit = 0; bit < 8; ++bit) {
        bool on = (font[65 * 8 + line / 2] >> (7 - bit)) & 1;
        int x = (3 * 8 + bit) * s + s - 1, y = (2 * 16 + line) * s + s - 1;
        ASSERT_EQ(At(x, y), on ? yellow : blue) << "scale " << s << " line " << line << " bit " << bit;
      }
    // A blank cell of the default attribute is black; light grey would
    // show any set bit.
    EXPECT_EQ(At(0, 0), black);
    EXPECT_EQ(At(TextScreenWidth * s - 1, TextScreenHeight * s - 1), black);
  }
}

TEST_F(TextScreenPicture, CursorIsAnUnderlineInTheForegroundWhileOn) {
  Render(1, true);
  for (int bit = 0; bit < 8; ++bit) {
    EXPECT_EQ(At(24 + bit, 32 + 13), lut[14]);
    EXPECT_EQ(At(24 + bit, 32 + 14), lut[14]);
  }
  // The lines above and below keep the glyph (bits 7 and 0 are set in every row).
  EXPECT_EQ(At(25, 32 + 12), (font[65 * 8 + 6] & 0x40) ? lut[14] : lut[1]);
  EXPECT_EQ(At(25, 32 + 15), (font[65 * 8 + 7] & 0x40) ? lut[14] : lut[1]);
  Render(1, false);
  EXPECT_EQ(At(25, 32 + 13), (font[65 * 8 + 6] & 0x40) ? lut[14] : lut[1]);
}

// A text screen in a window smaller than 640 x 400 is shown whole, at the
// largest size of its shape that fits.
TEST(Present, FitAspectKeepsTheShapeInsideTheArea) {
  struct Case {
    int w, h, width, height;
  };
  for (Case c : {Case{320, 200, 320, 200}, Case{500, 350, 500, 312}, Case{400, 400, 400, 250}, Case{639, 200, 320, 200},
                 Case{0, 0, 1, 1}})
    EXPECT_EQ((std::pair{FitAspect(c.w, c.h, TextScreenWidth, TextScreenHeight).width,
                         FitAspect(c.w, c.h, TextScreenWidth, TextScreenHeight).height}),
              (std::pair{c.width, c.height}))
        << c.w << "x" << c.h;
}

// Each shrunk pixel is the mean of what it covers, byte by byte, so that a
// glyph's one-pixel strokes stay visible at half size.
TEST(Present, ShrinkPixelsAveragesWhatEachPixelCovers) {
  // 4 x 2 to 2 x 1: each target pixel covers a 2 x 2 box.
  const std::vector<uint32_t> source = {0x00FF0000, 0x00000000, 0x10101010, 0x30303030,
                                        0x00FF0000, 0x00000000, 0x20202020, 0x40404040};
  std::vector<uint32_t> target(3, 0xDEADBEEF);
  ShrinkPixels(source.data(), 4, 2, PixelTarget{target.data(), 3}, 2, 1);
  EXPECT_EQ(target[0], 0x00800000u);  // half of 0xFF, rounded
  EXPECT_EQ(target[1], 0x28282828u);
  EXPECT_EQ(target[2], 0xDEADBEEFu) << "beside the picture stays untouched";

  // The whole text screen at 320 x 200: a prompt's row keeps its light
  // pixels in the cells of its characters and nowhere else.
  TextScreen text;
  const std::string prompt = "Save field to file (no extension !) story";
  for (size_t c = 0; c < prompt.size(); ++c)
    text.At(0, static_cast<int>(c)) = TextCell{static_cast<uint8_t>(prompt[c]), 0x07};
  PixelLut lut{};
  for (int i = 0; i < 16; ++i) lut[i] = i == 0 ? 0 : 0x00AAAAAAu;
  std::vector<uint32_t> full(static_cast<size_t>(TextScreenWidth) * TextScreenHeight);
  RenderTextScreen(text, BuiltinFont(), lut, false, PixelTarget{full.data(), TextScreenWidth}, 1);
  std::vector<uint32_t> small(320 * 200);
  ShrinkPixels(full.data(), TextScreenWidth, TextScreenHeight, PixelTarget{small.data(), 320}, 320, 200);
  for (int column = 0; column < 80; ++column) {
    bool lit = false;
    for (int y = 0; y < 8; ++y)
      for (int x = 4 * column; x < 4 * column + 4; ++x) lit |= small[static_cast<size_t>(y) * 320 + x] != 0;
    const bool shouldShow = column < static_cast<int>(prompt.size()) && prompt[static_cast<size_t>(column)] != ' ';
    EXPECT_EQ(lit, shouldShow) << "column " << column;
  }
  for (size_t i = 320 * 8; i < small.size(); ++i) ASSERT_EQ(small[i], 0u) << "below the prompt's row";
}

// A host presents only what changed: each part of the screen that the
// window shows counts, and only the part of the mode shown.
TEST(Present, ShownScreenSeesEveryChangeOfWhatIsShownAndNothingElse) {
  HeadlessHost host;
  Machine machine(host);
  ShownScreen shown;
  machine.SetMode(VideoMode::Graphics);
  EXPECT_TRUE(shown.Differs(machine));  // nothing was shown yet in this mode
  shown.Remember(machine, false);
  EXPECT_FALSE(shown.Differs(machine));

  machine.display[VisibleBytes - 1] = 9;
  EXPECT_TRUE(shown.Differs(machine));
  shown.Remember(machine, false);
  machine.display[VisibleBytes] = 9;  // the hidden bytes are not shown
  EXPECT_FALSE(shown.Differs(machine));
  machine.palette[200].g = 1;
  EXPECT_TRUE(shown.Differs(machine));

  machine.SetMode(VideoMode::Text);
  EXPECT_TRUE(shown.Differs(machine));
  shown.Remember(machine, true);
  EXPECT_FALSE(shown.Differs(machine));
  EXPECT_TRUE(shown.CursorDiffers(false));
  EXPECT_FALSE(shown.CursorDiffers(true));
  machine.text.cursorColumn = 5;
  EXPECT_TRUE(shown.Differs(machine));
  shown.Remember(machine, true);
  machine.palette[3].r = 7;  // the text screen does not show the registers
  EXPECT_FALSE(shown.Differs(machine));
}

}  // namespace
}  // namespace platform
