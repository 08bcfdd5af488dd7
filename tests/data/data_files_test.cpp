// The data files as the build makes them into the data folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/builtin_font.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path DataDir = MBK_DATA_DIR;

// A file that cannot be opened gives an empty vector instead of an error, so the tests check the
// size before they index the bytes.
Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A picture is a 4-byte header, two 16-bit numbers with the low byte first, and 10 x 10 pixels of
// one byte each: 4 + 100 = 104.
constexpr int PictureBytes = 104;

struct DataFile {
  const char* name;
  // The exact length in bytes: the font is 2 + 256 * 8 = 2050, the palette 256 * 3 = 768, and a
  // picture file a multiple of 104, such as 21 * 104 = 2184.
  size_t size;
  bool picture;  // made only once its source is in assets/pictures/
};

const DataFile DataFiles[] = {
    {"scr13.FNT", 2050, false},  {"MAIN.PAL", 768, false}, {"blocks10.blk", 2184, true}, {"mombak1A.blk", 416, true},
    {"mombak1B.blk", 416, true}, {"en2.blk", 416, true},   {"en2x.blk", 416, true},      {"en3.blk", 416, true},
    {"en3x.blk", 416, true},     {"en4.blk", 416, true},   {"en4x.blk", 416, true},      {"en5a.blk", 416, true},
    {"en5ax.blk", 416, true},    {"en5b.blk", 416, true},  {"en5bx.blk", 416, true},     {"en6.blk", 416, true},
    {"en6x.blk", 416, true},     {"en7.blk", 832, true},
};

// GoogleTest finds this through the argument's type, so it must stay in the namespace of DataFile;
// a failure then shows the file's name.
void PrintTo(const DataFile& f, std::ostream* os) { *os << f.name; }

class BuiltDataFile : public testing::TestWithParam<DataFile> {};

TEST_P(BuiltDataFile, HasItsExactSize) {
  const DataFile& f = GetParam();
  const fs::path file = DataDir / f.name;
  // Only a missing picture file skips its case; a missing font or palette goes on to the assertion
  // below and fails.
  if (f.picture && !fs::exists(file)) GTEST_SKIP() << f.name << " is not built: its source is not in assets/pictures/";
  ASSERT_TRUE(fs::exists(file)) << file;
  const Bytes bytes = ReadFile(file);
  EXPECT_EQ(bytes.size(), f.size);
  if (!f.picture) return;
  // The size check above does not end the test, so the loop takes whole pictures only and stays
  // inside a file that is too short.
  for (size_t at = 0; at + PictureBytes <= bytes.size(); at += PictureBytes) {
    SCOPED_TRACE("picture " + std::to_string(at / PictureBytes));
    EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, 10);
    EXPECT_EQ(bytes[at + 2] | bytes[at + 3] << 8, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(DataFiles, BuiltDataFile, testing::ValuesIn(DataFiles), [](const auto& info) {
  // A test name cannot hold a dot, so scr13.FNT runs as scr13_FNT.
  std::string name = info.param.name;
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
});

TEST(MainPalette, IsTheDefaultPaletteWithSixBitComponents) {
  const Bytes bytes = ReadFile(DataDir / "MAIN.PAL");
  // This has to end the test on a wrong size, because entry 255 below reads bytes 765 to 767.
  ASSERT_EQ(bytes.size(), 768u);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_LE(bytes[i], 63) << "byte " << i;
  // The pictures are drawn in the default palette's indices.
  const platform::Palette& standard = platform::DefaultPalette();
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ((platform::Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]}), standard[i]) << "entry " << i;
}

class FontFile : public testing::Test {
 protected:
  // A fatal failure here keeps the test's body from running, so Row can index without a check of
  // its own.
  void SetUp() override {
    bytes_ = ReadFile(DataDir / "scr13.FNT");
    ASSERT_EQ(bytes_.size(), 2050u);
  }
  // The glyphs follow two header bytes, eight bytes per code, with bit 7 as the leftmost column.
  // The last byte is code 255, row 7: 2 + 2040 + 7 = 2049.
  uint8_t Row(int code, int row) const { return bytes_[2 + code * 8 + row]; }
  // The six columns of the cell; bits 1 and 0 never show at W = 6.
  uint8_t CellRow(int code, int row) const { return Row(code, row) & 0xFC; }
  int LitPixels(int code) const {
    int lit = 0;
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 6; ++k) lit += (Row(code, r) >> (7 - k)) & 1;
    return lit;
  }
  Bytes bytes_;
};

TEST_F(FontFile, IsSixByEight) {
  EXPECT_EQ(bytes_[0], 6);
  EXPECT_EQ(bytes_[1], 8);
}

TEST_F(FontFile, FullCellLightsEveryPixel) {
  for (int r = 0; r < 8; ++r) EXPECT_EQ(CellRow(219, r), 0xFC) << "row " << r;
}

TEST_F(FontFile, MenuMarkerPointsRight) {
  // A right-pointing triangle: a straight left edge, rows that widen to a
  // tip and narrow again.
  std::vector<int> left, right;
  for (int r = 0; r < 8; ++r) {
    const uint8_t row = CellRow(16, r);
    // Blank rows are dropped, so the triangle may sit at any height in the cell. It also lets the
    // two searches below end: a row that is not 0 has a lit bit among columns 0 to 5.
    if (row == 0) continue;
    int first = 0, last = 5;
    while (!(row & (0x80 >> first))) ++first;
    while (!(row & (0x80 >> last))) --last;
    left.push_back(first);
    right.push_back(last);
  }
  ASSERT_GE(right.size(), 3u);
  for (int l : left) EXPECT_EQ(l, left[0]);
  // Climbs while the right edge moves outward: edges 0, 1, 2, 1, 0 give tip 2. Both comparisons
  // are strict, so a tip two rows thick, as in 1, 2, 2, 1, fails the narrowing check.
  size_t tip = 0;
  while (tip + 1 < right.size() && right[tip + 1] > right[tip]) ++tip;
  EXPECT_GT(tip, 0u) << "the rows do not widen";
  EXPECT_LT(tip + 1, right.size()) << "the rows do not narrow";
  for (size_t i = tip; i + 1 < right.size(); ++i) EXPECT_LT(right[i + 1], right[i]) << "row " << i + 1;
}

TEST_F(FontFile, EveryPrintableCharacterIsDrawnAndSpacedApart) {
  EXPECT_EQ(LitPixels(' '), 0);
  for (int code = 33; code <= 126; ++code) {
    EXPECT_GT(LitPixels(code), 0) << "'" << static_cast<char>(code) << "' is blank";
    // Column 6 is the gap between neighbouring characters.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(Row(code, r) & 0x04, 0) << "'" << static_cast<char>(code) << "' row " << r;
  }
}

// The built-in table has no header and holds each row shifted right by one bit, so a full row 0xFC
// in the file is 0x7E there.
TEST_F(FontFile, TextScreenFontHasTheSameGlyphsOneColumnIn) {
  const platform::BuiltinFontTable& builtin = platform::BuiltinFont();
  for (int code = 0; code < 256; ++code)
    for (int r = 0; r < 8; ++r) ASSERT_EQ(builtin[code * 8 + r], Row(code, r) >> 1) << "code " << code << " row " << r;
}

// The sides a wall piece joins, as the painting's border-joining table gives
// them. Row 0 and column 0 of every cell lie under the grid lines, so an arm
// shows on row 1 (up), column 9 (right), row 9 (down) and column 1 (left).
struct WallPiece {
  int block;
  bool up, right, down, left;
};

// Each combination of two or more joined sides occurs once: six pairs, four triples and the piece
// that joins all four.
const WallPiece WallPieces[] = {
    {1, false, true, false, true},  {2, true, false, true, false},  {3, true, true, true, true},
    {4, true, true, false, true},   {5, false, true, true, true},   {6, true, false, true, true},
    {7, true, true, true, false},   {8, false, false, true, true},  {9, false, true, true, false},
    {10, true, false, false, true}, {11, true, true, false, false},
};

TEST(WallPictures, TouchExactlyTheirJoinedSides) {
  const fs::path file = DataDir / "blocks10.blk";
  if (!fs::exists(file)) GTEST_SKIP() << "blocks10.blk is not built: its source is not in assets/pictures/";
  const Bytes bytes = ReadFile(file);
  ASSERT_EQ(bytes.size(), 21u * PictureBytes);
  for (const WallPiece& piece : WallPieces) {
    const uint8_t* pixels = &bytes[piece.block * PictureBytes + 4];
    const auto at = [&](int x, int y) { return pixels[y * 10 + x]; };
    bool up = false, right = false, down = false, left = false;
    // A corner pixel counts for both sides it touches: one at (9, 1) sets up and right together.
    for (int i = 1; i < 10; ++i) {
      up |= at(i, 1) != 0;
      right |= at(9, i) != 0;
      down |= at(i, 9) != 0;
      left |= at(1, i) != 0;
    }
    SCOPED_TRACE("block " + std::to_string(piece.block));
    EXPECT_EQ(up, piece.up) << "up";
    EXPECT_EQ(right, piece.right) << "right";
    EXPECT_EQ(down, piece.down) << "down";
    EXPECT_EQ(left, piece.left) << "left";
  }
}

}  // namespace
