/*
 * Checks the drawing routines against a 65,536-byte window whose first 64,000 bytes are the
 * visible 320 x 200 screen, pixel (x, y) lying at offset y * 320 + x. A test prepares a screen
 * with known contents, calls a routine and compares the bytes that changed, or a count of them,
 * with offsets worked out independently. Two rules for pixels off the screen are pinned down:
 * rectangles, picture draws, outlines, sloped lines and the clipped pixel leave them out, while
 * plain pixels, horizontal and vertical lines, captures and block copies wrap modulo 65,536. The
 * larger case tables feed parameterised tests through a struct, a PrintTo for failure messages and
 * a name function.
 */
#include "services/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_names.h"

namespace {

using testsupport::NumberName;

using services::ConstImage;
using services::Framebuffer;
using services::Image;

// Must differ from every colour drawn over it, because Changed cannot see a write of this same
// value. Pictures use 0 to 100, well clear of 171.
constexpr uint8_t Background = 0xAB;
// Several tests pass this with extra high bits, such as 0x100 | 7, to show that only the low byte
// reaches the screen.
constexpr uint8_t Colour = 7;

// A screen filled with one value.
std::unique_ptr<Framebuffer> MakeScreen(uint8_t value = Background) {
  auto screen = std::make_unique<Framebuffer>();
  screen->fill(value);
  return screen;
}

// Offsets of the window whose byte differs from the background.
std::vector<int> Changed(const Framebuffer& screen) {
  // Scans the hidden bytes too, so a stray write past offset 63,999 is caught. The result is in
  // ascending order, so expected lists must be sorted as well. It only makes sense on a screen
  // that started out filled with Background.
  std::vector<int> offsets;
  for (int i = 0; i < 65536; ++i)
    if (screen[i] != Background) offsets.push_back(i);
  return offsets;
}

// A 10 x 10 picture whose pixel (row, column) is row * 10 + column + 1, or
// a record of the given size with every pixel set to one value.
std::vector<uint8_t> Picture(int width = 10, int height = 10, int fill = -1) {
  // The record is a 4-byte header, two 16-bit sizes, followed by one byte per pixel: 10 x 10 takes
  // 104 bytes.
  std::vector<uint8_t> bytes(services::ImageBytes(width, height));
  // Image is a view, so the temporary writes the header straight into the vector.
  Image(bytes).SetSize(static_cast<int16_t>(width), static_cast<int16_t>(height));
  // A fill of 0 is a real request for colour 0, which is why the default is -1. The pattern starts
  // at 1, so a 10 x 10 picture holds no transparent pixel.
  for (int i = 0; i < width * height; ++i) bytes[4 + i] = static_cast<uint8_t>(fill >= 0 ? fill : i + 1);
  return bytes;
}

// Width comes first, then height, low byte first: 0A 00 reads as 10 and FF FF as -1. Writing
// 0x1234 stores 34 12, and the change shows in the vector behind the view.
TEST(Image, SizeFieldsAreLittleEndianSigned) {
  std::vector<uint8_t> bytes = {0x0A, 0x00, 0xFF, 0xFF};
  Image image(bytes);
  EXPECT_EQ(image.width(), 10);
  EXPECT_EQ(image.height(), -1);
  image.SetSize(0x1234, 101);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x34, 0x12, 101, 0}));
  EXPECT_EQ(services::PictureBytes, 104u);
}

// One byte cannot hold even the width, so both sizes read as 0 instead of reading past the end of
// the view.
TEST(Image, ViewShorterThanItsHeaderReadsZeroSize) {
  std::vector<uint8_t> bytes = {5};
  EXPECT_EQ(ConstImage(bytes).width(), 0);
  EXPECT_EQ(ConstImage(bytes).height(), 0);
  Image(bytes).SetSize(3, 3);  // no room for the header: untouched
  EXPECT_EQ(bytes[0], 5);
}

// The expected corners are inclusive. Rows that draw nothing use 0, 0, -1, -1, which makes both
// loops of the test run zero times.
struct FillCase {
  int x, y, w, h;
  // The screen rectangle that ends up filled; empty when right < left.
  int left, top, right, bottom;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// FillCase.
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << "FillRect(" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ") fills ";
  if (c.right < c.left)
    *os << "nothing";
  else
    *os << "(" << c.left << ", " << c.top << ").."
        << "(" << c.right << ", " << c.bottom << ")";
}

// GoogleTest wants unique names of letters, digits and underscores. The name is built from the
// four inputs alone, so two rows with the same inputs cannot both be in the table.
std::string FillCaseName(const testing::TestParamInfo<FillCase>& info) {
  const FillCase& c = info.param;
  return "At" + NumberName(c.x) + "_" + NumberName(c.y) + "Size" + NumberName(c.w) + "x" + NumberName(c.h);
}

class FillRectClipping : public testing::TestWithParam<FillCase> {};

TEST_P(FillRectClipping, FillsExactlyTheVisiblePart) {
  const FillCase& c = GetParam();
  auto screen = MakeScreen();
  // The colour passed is 0x107, yet the filled bytes must read 7.
  services::FillRect(*screen, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.w),
                     static_cast<int16_t>(c.h), 0x100 | Colour);
  // Rows outside and columns inside give ascending offsets, the order Changed returns.
  std::vector<int> expected;
  for (int y = c.top; y <= c.bottom; ++y)
    for (int x = c.left; x <= c.right; ++x) expected.push_back(y * 320 + x);
  EXPECT_EQ(Changed(*screen), expected);
  // ASSERT stops at the first wrong pixel; a full-screen case could otherwise report 64,000
  // failures.
  for (int offset : expected) ASSERT_EQ((*screen)[offset], Colour);
}

// For x = -5 and width 10 the columns are -5..4, of which 0..4 are visible. In the last group 1 +
// 32767 = 32768 and 100 + 32700 = 32800 no longer fit a signed 16-bit value, and the expected
// result is that nothing is drawn.
INSTANTIATE_TEST_SUITE_P(Table, FillRectClipping,
                         testing::Values(
                             // The whole screen; the 1,536 hidden bytes stay as they were.
                             FillCase{0, 0, 320, 200, 0, 0, 319, 199}, FillCase{-5, 0, 10, 1, 0, 0, 4, 0},
                             FillCase{315, 0, 10, 1, 315, 0, 319, 0}, FillCase{-10, 0, 10, 1, 0, 0, -1, -1},
                             FillCase{320, 0, 1, 1, 0, 0, -1, -1}, FillCase{0, 199, 1, 5, 0, 199, 0, 199},
                             FillCase{0, 200, 1, 1, 0, 0, -1, -1}, FillCase{0, -3, 1, 3, 0, 0, -1, -1},
                             FillCase{-1, -1, 2, 2, 0, 0, 0, 0}, FillCase{310, 195, 10, 10, 310, 195, 319, 199},
                             FillCase{-100, -100, 1000, 1000, 0, 0, 319, 199},
                             // Outside what the callers promise: sizes of 0 or less, sums past 16 bits.
                             FillCase{10, 10, 0, 5, 0, 0, -1, -1}, FillCase{10, 10, 5, -5, 0, 0, -1, -1},
                             FillCase{1, 0, 32767, 1, 0, 0, -1, -1}, FillCase{0, 100, 10, 32700, 0, 0, -1, -1},
                             FillCase{-32768, -32768, 32767, 32767, 0, 0, -1, -1}),
                         FillCaseName);

struct PutCase {
  int x, y;
  // Counted by hand, as a check on ExpectedOffsets itself: at x = -3 seven of the ten columns
  // remain, giving 70.
  int pixelsDrawn;
};

// The obviously right picture draw: every image pixel that lands on the
// visible screen, nothing else.
std::vector<int> ExpectedOffsets(int x, int y, int width, int height) {
  // Walks the screen rather than the picture and asks of each pixel whether the picture covers it.
  // That needs no clipping arithmetic, so it cannot share an error with the routines under test,
  // and the offsets come out ascending.
  std::vector<int> offsets;
  for (int sy = 0; sy < 200; ++sy)
    for (int sx = 0; sx < 320; ++sx)
      if (sx - x >= 0 && sx - x < width && sy - y >= 0 && sy - y < height) offsets.push_back(sy * 320 + sx);
  return offsets;
}

void PrintTo(const PutCase& c, std::ostream* os) {
  *os << "a 10 x 10 picture at (" << c.x << ", " << c.y << "), " << c.pixelsDrawn << " pixels on the screen";
}

std::string PutCaseName(const testing::TestParamInfo<PutCase>& info) {
  return "At" + NumberName(info.param.x) + "_" + NumberName(info.param.y);
}

class PutImageClipping : public testing::TestWithParam<PutCase> {};

TEST_P(PutImageClipping, DrawsTheImagePixelsThatLandOnTheScreen) {
  const PutCase& c = GetParam();
  auto picture = Picture();
  // Both draws must give the same result here, since the picture contains no colour 0.
  for (bool transparent : {false, true}) {
    auto screen = MakeScreen();
    auto x = static_cast<int16_t>(c.x);
    auto y = static_cast<int16_t>(c.y);
    if (transparent)
      services::PutImageTransparent(*screen, x, y, ConstImage(picture));
    else
      services::PutImage(*screen, x, y, ConstImage(picture));
    std::vector<int> expected = ExpectedOffsets(c.x, c.y, 10, 10);
    ASSERT_EQ(static_cast<int>(expected.size()), c.pixelsDrawn);
    ASSERT_EQ(Changed(*screen), expected) << "transparent " << transparent;
    // Turns the offset back into a picture position to prove that clipping skips source pixels and
    // does not shift them. At x = -3, y = 0, offset 0 is column 3 of row 0 and must hold 4.
    for (int offset : expected) {
      int row = offset / 320 - c.y;
      int column = offset % 320 - c.x;
      ASSERT_EQ((*screen)[offset], row * 10 + column + 1) << "offset " << offset;
    }
  }
}

// At (-9, -9) only the picture's last pixel is left, landing on offset 0. At x = 32760 the right
// edge would be 32770, past a signed 16-bit value, and must not come round onto the screen.
INSTANTIATE_TEST_SUITE_P(Table, PutImageClipping,
                         testing::Values(PutCase{100, 100, 100}, PutCase{-3, 0, 70}, PutCase{315, 0, 50},
                                         PutCase{0, -3, 70}, PutCase{0, 195, 50}, PutCase{-9, -9, 1},
                                         PutCase{319, 199, 1}, PutCase{-10, 0, 0}, PutCase{0, -10, 0},
                                         PutCase{320, 0, 0}, PutCase{0, 200, 0}, PutCase{32760, 0, 0},
                                         PutCase{-32768, -32768, 0}),
                         PutCaseName);

// The transparent draw goes first and must leave no trace, so that the changes seen afterwards
// belong to PutImage alone.
TEST(PutImage, ColourZeroIsOpaqueOnlyForPutImage) {
  auto black = Picture(10, 10, 0);
  auto screen = MakeScreen();
  services::PutImageTransparent(*screen, 20, 30, ConstImage(black));
  EXPECT_TRUE(Changed(*screen).empty());
  services::PutImage(*screen, 20, 30, ConstImage(black));
  EXPECT_EQ(Changed(*screen), ExpectedOffsets(20, 30, 10, 10));
  for (int offset : Changed(*screen)) ASSERT_EQ((*screen)[offset], 0);
}

TEST(PutImage, TransparentDrawKeepsTheScreenUnderColourZero) {
  auto picture = Picture(2, 1);
  // Pixels start at byte 4, after the header: this is the left pixel, the next byte the right one.
  picture[4] = 0;
  picture[5] = 9;
  auto screen = MakeScreen();
  services::PutImageTransparent(*screen, 5, 0, ConstImage(picture));
  EXPECT_EQ((*screen)[5], Background);
  EXPECT_EQ((*screen)[6], 9);
}

TEST(PutImage, RecordLongerThanItsViewDrawsNothing) {
  auto picture = Picture();
  auto screen = MakeScreen();
  // The header still says 10 x 10, which needs 104 bytes. With one byte missing the whole draw is
  // refused, not just the last pixel.
  ConstImage cut(std::span<const uint8_t>(picture).first(103));
  services::PutImage(*screen, 0, 0, cut);
  services::PutImageTransparent(*screen, 0, 0, cut);
  EXPECT_TRUE(Changed(*screen).empty());
}

TEST(PutImage, SizeOfZeroOrLessDrawsNothing) {
  auto screen = MakeScreen();
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 10}, {10, -3}}) {
    auto picture = Picture(10, 10);
    // Only the header changes; the record keeps its 104 bytes, so the size fields alone must stop
    // the draw.
    Image(picture).SetSize(static_cast<int16_t>(w), static_cast<int16_t>(h));
    services::PutImage(*screen, 0, 0, ConstImage(picture));
    services::PutImageTransparent(*screen, 0, 0, ConstImage(picture));
  }
  EXPECT_TRUE(Changed(*screen).empty());
}

// A screen where every pixel tells its own position.
std::unique_ptr<Framebuffer> PatternScreen() {
  auto screen = MakeScreen();
  // The row term matters: 7 * 320 * 4 is a multiple of 256, so without it pixels four rows apart
  // would be equal and a copy from the wrong row could pass. With it they differ by 4.
  for (int i = 0; i < 65536; ++i) (*screen)[i] = static_cast<uint8_t>(i * 7 + i / 320);
  return screen;
}

TEST(GetImage, CornersInEitherOrderGiveTheSameRecord) {
  auto screen = PatternScreen();
  // Both corners are included: columns 0..100 make 101 and rows 10..80 make 71.
  std::vector<uint8_t> a(services::ImageBytes(101, 71), 0);
  std::vector<uint8_t> b(a.size(), 0);
  services::GetImage(*screen, 0, 10, 100, 80, Image(a));
  services::GetImage(*screen, 100, 80, 0, 10, Image(b));
  EXPECT_EQ(Image(a).width(), 101);
  EXPECT_EQ(Image(a).height(), 71);
  EXPECT_EQ(a, b);
  services::GetImage(*screen, 100, 10, 0, 80, Image(b));
  EXPECT_EQ(a, b);
  // The first and last pixels of the record pin its orientation: top left first, bottom right
  // last, whichever corners were given.
  EXPECT_EQ(a[4], (*screen)[10 * 320]);
  EXPECT_EQ(a[4 + 101 * 71 - 1], (*screen)[80 * 320 + 100]);
}

TEST(GetImage, CaptureThenPutBackLeavesTheScreenAsItWas) {
  auto screen = PatternScreen();
  (*screen)[20 * 320 + 5] = 0;  // colour 0 is put back too
  // A full copy, taken before anything is drawn, so the final comparison covers the hidden bytes
  // as well.
  Framebuffer before = *screen;
  std::vector<uint8_t> saved(services::ImageBytes(101, 71));
  services::GetImage(*screen, 0, 10, 100, 80, Image(saved));
  // Wipes the captured area with another colour, so the put back has real work to do.
  services::FillRect(*screen, 0, 10, 101, 71, 3);
  // The opaque draw is needed here: a transparent one would leave colour 3 where the saved pixel
  // is 0.
  services::PutImage(*screen, 0, 10, ConstImage(saved));
  EXPECT_TRUE(*screen == before);
}

TEST(GetImage, ReadsWrappedOffsetsOffTheScreen) {
  auto screen = PatternScreen();
  std::vector<uint8_t> bytes(services::ImageBytes(10, 1));
  // Row 204 starts at 65,280: columns 250..259 run over the end of the window.
  services::GetImage(*screen, 250, 204, 259, 204, Image(bytes));
  // Column 256 of row 204 is 65,280 + 256 = 65,536, which wraps to offset 0.
  std::vector<int> offsets = {65530, 65531, 65532, 65533, 65534, 65535, 0, 1, 2, 3};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[4 + i], (*screen)[offsets[i]]) << i;
}

TEST(GetImage, TooSmallViewGetsNothing) {
  auto screen = PatternScreen();
  // One byte short of a 10 x 10 record. The 0x55 filling shows that not even the header is written
  // when the record does not fit.
  std::vector<uint8_t> bytes(services::ImageBytes(10, 10) - 1, 0x55);
  services::GetImage(*screen, 0, 0, 9, 9, Image(bytes));
  EXPECT_EQ(bytes, std::vector<uint8_t>(bytes.size(), 0x55));
}

struct PixelCase {
  // The offset is (y * 320 + x) modulo 65,536.
  int x, y, offset;
};

void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << "pixel (" << c.x << ", " << c.y << ") at offset " << c.offset;
}

std::string PixelCaseName(const testing::TestParamInfo<PixelCase>& info) {
  return "At" + NumberName(info.param.x) + "_" + NumberName(info.param.y);
}

class PixelWrap : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelWrap, WritesAndReadsTheWrappedOffset) {
  const PixelCase& c = GetParam();
  auto screen = MakeScreen();
  // The high byte 0x7F must be dropped. The list of changes then proves that exactly one byte was
  // written, and GetPixel must reach it by the same wrapping.
  services::PutPixel(*screen, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), 0x7F00 | Colour);
  EXPECT_EQ(Changed(*screen), std::vector<int>{c.offset});
  EXPECT_EQ(services::GetPixel(*screen, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)), Colour);
}

// Worked through: (0, -1) is -320, which wraps to 65,216; (0, 205) is 65,600, which wraps to 64;
// (32767, 32767) is 10,518,207, which leaves 32,447.
INSTANTIATE_TEST_SUITE_P(Table, PixelWrap,
                         testing::Values(PixelCase{0, 0, 0}, PixelCase{319, 199, 63999},
                                         PixelCase{320, 0, 320},   // the start of the next row
                                         PixelCase{0, -1, 65216},  // hidden, nothing visible changes
                                         PixelCase{-1, 0, 65535}, PixelCase{0, 205, 64}, PixelCase{300, 204, 44},
                                         PixelCase{-32768, -32768, 32768}, PixelCase{32767, 32767, 32447}),
                         PixelCaseName);

// A stretch of consecutive offsets. It is not wrapped, so a line that crosses the end of the
// window needs two runs.
struct Run {
  int start, count;
};

std::vector<int> Offsets(std::initializer_list<Run> runs) {
  std::vector<int> offsets;
  for (const Run& r : runs)
    for (int i = 0; i < r.count; ++i) offsets.push_back(r.start + i);
  // Wrapped lines are listed in drawing order, high offsets first, while Changed reports them
  // ascending.
  std::sort(offsets.begin(), offsets.end());
  return offsets;
}

TEST(DrawHLine, WritesFromX1ToX2AndWraps) {
  struct Case {
    int x1, x2, y;
    std::vector<int> offsets;
  };
  // Row 3 starts at 960, so x = 5 is offset 965. The last case has 65,536 pixels, a count that
  // does not fit 16 bits, and must touch every byte of the window.
  const Case cases[] = {
      {10, 9, 3, {}},                  // the empty line
      {10, 5, 3, {}},                  // shorter still: outside the contract
      {5, 5, 3, Offsets({{965, 1}})},  // one pixel
      {0, 319, 199, Offsets({{63680, 320}})},
      {315, 324, 0, Offsets({{315, 10}})},  // runs on into the next row
      {250, 259, 204, Offsets({{65530, 6}, {0, 4}})},
      {-32768, 32767, 0, Offsets({{0, 65536}})},
  };
  for (const Case& c : cases) {
    auto screen = MakeScreen();
    services::DrawHLine(*screen, static_cast<int16_t>(c.x1), static_cast<int16_t>(c.x2), static_cast<int16_t>(c.y),
                        Colour);
    EXPECT_EQ(Changed(*screen), c.offsets) << c.x1 << ".." << c.x2 << " row " << c.y;
  }
}

// Unlike the horizontal line, a reversed range still draws one pixel. Rows 203..205 in column 0
// are 64,960, 65,280 and 65,600, the last wrapping to 64; the lists are written in sorted order
// for Changed.
TEST(DrawVLine, AlwaysWritesTheFirstPixelAndWraps) {
  struct Case {
    int y1, y2, x;
    std::vector<int> offsets;
  };
  const Case cases[] = {
      {10, 5, 4, {3204}},  // y2 above y1: only (x, y1)
      {10, 10, 4, {3204}}, {5, 7, 3, {1603, 1923, 2243}}, {203, 205, 0, {64, 64960, 65280}}, {-1, 0, 2, {2, 65218}},
  };
  for (const Case& c : cases) {
    auto screen = MakeScreen();
    services::DrawVLine(*screen, static_cast<int16_t>(c.y1), static_cast<int16_t>(c.y2), static_cast<int16_t>(c.x),
                        Colour);
    EXPECT_EQ(Changed(*screen), c.offsets) << c.y1 << ".." << c.y2 << " column " << c.x;
  }
}

TEST(CopyScreenBlock, CopiesRowsToTheDestination) {
  auto screen = PatternScreen();
  Framebuffer before = *screen;
  // The arguments are source x and y, width and height, then destination x and y.
  services::CopyScreenBlock(*screen, 10, 20, 30, 5, 200, 150);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool inside = x >= 200 && x < 230 && y >= 150 && y < 155;
      // Expected values come from the copy made before the call. Destination (200, 150) must hold
      // what was at (10, 20), and pixels outside the block must be unchanged.
      uint8_t expected = inside ? before[(y - 150 + 20) * 320 + (x - 200 + 10)] : before[y * 320 + x];
      ASSERT_EQ((*screen)[y * 320 + x], expected) << x << ", " << y;
    }
}

TEST(CopyScreenBlock, DestinationWrapsInsideTheWindow) {
  auto screen = MakeScreen();
  // Distinct values 1..10 make the order visible: after the copy byte 0 holds 7, the seventh
  // source pixel, where it held 1 before.
  for (int i = 0; i < 10; ++i) (*screen)[i] = static_cast<uint8_t>(i + 1);
  services::CopyScreenBlock(*screen, 0, 0, 10, 1, 250, 204);
  std::vector<int> offsets = {65530, 65531, 65532, 65533, 65534, 65535, 0, 1, 2, 3};
  // The wrapped tail lands on source bytes 0..3, which were read first.
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*screen)[offsets[i]], i + 1) << i;
}

TEST(CopyScreenBlock, EmptyBlockCopiesNothing) {
  auto screen = PatternScreen();
  Framebuffer before = *screen;
  // In the last pair the width is positive, but 1 + 32767 passes the signed 16-bit limit, and that
  // too must copy nothing.
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {5, -1}, {32767, 1}})
    services::CopyScreenBlock(*screen, 1, 1, static_cast<int16_t>(w), static_cast<int16_t>(h), 100, 100);
  EXPECT_TRUE(*screen == before);
}

TEST(FillBytes, WritesTheLowByteAndStaysInsideTheBuffer) {
  std::vector<uint8_t> buffer(8, 1);
  services::FillBytes(buffer, 0, 9);
  EXPECT_EQ(buffer, std::vector<uint8_t>(8, 1));
  // The view covers six of the eight bytes, the count is 3, and only the low byte of 0x1234 is
  // stored.
  services::FillBytes(std::span(buffer).first(6), 3, 0x1234);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0x34, 0x34, 0x34, 1, 1, 1, 1, 1}));
  // The count far exceeds the view, so filling must stop after six bytes; the two bytes behind it
  // belong to the vector and keep their 1.
  services::FillBytes(std::span(buffer).first(6), 65535, -1);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1}));
}

// ---- the clipped pixel, outlines and lines ----

TEST(PutPixelClipped, SkipsEveryPixelOffTheScreenInsteadOfWrapping) {
  // Formed without a check, (-1, 1) would be offset 319, the end of row 0, and x = 65536 cut to 16
  // bits would be column 0. Both axes must therefore be tested at full int width.
  auto screen = MakeScreen();
  // Each of these wraps onto the screen or into the hidden bytes when the
  // offset is formed first and checked after.
  for (auto [x, y] : {std::pair{320, 0}, {-1, 1}, {0, 200}, {0, -1}, {65536, 0}, {-320, 205}, {100000, -100000}})
    services::PutPixelClipped(*screen, x, y, Colour);
  EXPECT_TRUE(Changed(*screen).empty());
  // The two opposite corners show that the limits themselves are still drawn.
  services::PutPixelClipped(*screen, 319, 199, 0x100 + Colour);
  services::PutPixelClipped(*screen, 0, 0, Colour);
  EXPECT_EQ(Changed(*screen), (std::vector<int>{0, 63999}));
  EXPECT_EQ((*screen)[63999], Colour) << "the colour is taken as one byte";
}

// The pixels of the outline or line on the screen of colour 0, counted.
int CountDrawn(const Framebuffer& screen) {
  // Needs a screen filled with 0 and a drawing colour other than 0. A pixel written twice counts
  // once, and writes to the hidden bytes count too.
  return static_cast<int>(std::count_if(screen.begin(), screen.end(), [](uint8_t p) { return p != 0; }));
}

TEST(DrawBoxOutline, TheCreatureSelectorOutlineIs11By11) {
  auto screen = MakeScreen(0);
  services::DrawBoxOutline(*screen, 0, 189, 10, 199, 15);
  // Four sides of 11 pixels share four corners: 44 - 4 = 40.
  EXPECT_EQ(CountDrawn(*screen), 40);
  for (int y = 189; y <= 199; ++y)
    for (int x = 0; x <= 10; ++x) {
      bool edge = x == 0 || x == 10 || y == 189 || y == 199;
      EXPECT_EQ((*screen)[y * 320 + x], edge ? 15 : 0) << x << "," << y;
    }
}

TEST(DrawBoxOutline, TakesCornersInEitherOrderAndSkipsPixelsOffTheScreen) {
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  // Each subtraction removes corners shared by two visible edges. A box around the whole screen
  // draws nothing, as the inside is not filled. In the last case the width is about 4,000,000,000,
  // more than a 32-bit int holds.
  const Case cases[] = {
      {10, 199, 0, 189, 40},            // corners swapped
      {5, 5, 5, 5, 1},                  // one pixel
      {-5, 10, 5, 20, 6 + 6 + 11 - 2},  // left edge off: top and bottom x 0..5, right edge x 5
      {310, -3, 325, 3, 10 + 4 - 1},    // top and right edges off: bottom x 310..319, left edge y 0..3
      {-5, -5, 400, 300, 0},            // all four edges off the screen
      {318, 198, 330, 210, 2 + 2 - 1},
      {-2000000000, 50, 2000000000, 60, 320 + 320},  // far corners: only the two rows on the screen
  };
  for (const Case& c : cases) {
    auto screen = MakeScreen(0);
    services::DrawBoxOutline(*screen, c.x1, c.y1, c.x2, c.y2, 9);
    EXPECT_EQ(CountDrawn(*screen), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(DrawLine, IncludesBothEndsAndSkipsPixelsOffTheScreen) {
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  // A line has one pixel more than the steps of its longer axis: (5, 0) to (7, 10) gives 11. From
  // (-10, -10) to (10, 10) there are 21, of which 0..10 are visible, leaving 11.
  const Case cases[] = {
      {0, 0, 3, 0, 4},     {3, 0, 0, 0, 4},      {0, 0, 3, 3, 4},        {5, 0, 7, 10, 11},
      {7, 10, 5, 0, 11},   {9, 9, 9, 9, 1},      {-10, -10, 10, 10, 11}, {310, 100, 330, 100, 10},
      {0, 199, 0, 250, 1}, {-50, 50, -1, 60, 0}, {319, 0, 0, 199, 320},
  };
  for (const Case& c : cases) {
    auto screen = MakeScreen(0);
    services::DrawLine(*screen, c.x1, c.y1, c.x2, c.y2, 12);
    std::string where =
        std::to_string(c.x1) + "," + std::to_string(c.y1) + " " + std::to_string(c.x2) + "," + std::to_string(c.y2);
    EXPECT_EQ(CountDrawn(*screen), c.pixels) << where;
    // Guards the lookups below: the end (-10, -10) would index offset -3,210, outside the screen
    // array.
    auto visible = [](int x, int y) { return x >= 0 && x < 320 && y >= 0 && y < 200; };
    if (visible(c.x1, c.y1)) {
      EXPECT_EQ((*screen)[c.y1 * 320 + c.x1], 12) << where;
    }
    if (visible(c.x2, c.y2)) {
      EXPECT_EQ((*screen)[c.y2 * 320 + c.x2], 12) << where;
    }
  }
}

TEST(DrawLine, IsOnePixelPerStepOfItsLongerAxis) {
  auto screen = MakeScreen(0);
  services::DrawLine(*screen, 20, 30, 120, 60, 5);
  for (int x = 20; x <= 120; ++x) {
    int inColumn = 0, row = -1;
    for (int y = 0; y < 200; ++y)
      if ((*screen)[y * 320 + x] == 5) ++inColumn, row = y;
    // Must pass before row is used, since row stays -1 in an empty column and keeps only the
    // lowest pixel when there are several.
    ASSERT_EQ(inColumn, 1) << "x " << x;
    double ideal = 30 + (x - 20) * 30.0 / 100.0;
    // Half a pixel is allowed either way, so ties may round up or down: at x = 25 the ideal is
    // 31.5 and both row 31 and row 32 pass.
    EXPECT_LE(std::abs(row - ideal), 0.5) << "x " << x;
  }
}

}  // namespace
