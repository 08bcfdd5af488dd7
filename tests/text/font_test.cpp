/*
 * Checks how text::Font glyphs become pixels in a framebuffer and how a font is read from disk.
 * The drawing tests put text on a screen filled with a marker colour and read single pixels back,
 * so a pixel too many shows as well as one missed. The loading tests write small binary files into
 * a scratch folder, load them by name through a Machine and compare the Font; a refused load has
 * to leave the earlier Font intact.
 */
#include "text/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/headless/headless_host.h"
#include "test_font.h"

namespace {

constexpr uint8_t Background = 99;
constexpr int16_t Ink = 5;

// Rows lie one after another without padding, so (10, 13) is byte 13 * 320 + 10 = 4170. Neither
// coordinate is checked.
uint8_t At(const platform::Framebuffer& screen, int x, int y) { return screen[y * platform::ScreenWidth + x]; }

// A font whose row 0 of every code holds the code itself, so each code
// shows its own bit pattern.
text::Font CodePatternFont(int width) {
  text::Font font;
  font.glyphWidth = static_cast<int16_t>(width);
  font.glyphHeight = 1;
  for (int code = 0; code < 256; ++code) font.glyphs[code][0] = static_cast<uint8_t>(code);
  return font;
}

class FontDrawing : public ::testing::Test {
 protected:
  void SetUp() override { screen.fill(Background); }
  platform::Framebuffer screen{};
};

struct BitOrderCase {
  int width;
  uint8_t row;
  std::vector<int> litColumns;
};

// Column k shows bit 0x80 >> k. Row 0x24 is 0010 0100 and lights columns 2 and 5; at width 6, row
// 0x03 sets just columns 6 and 7, both past the glyph, so nothing shows.
TEST_F(FontDrawing, RowBitsMapToColumnsLeftmostFirstAndLowBitsBeyondTheWidthNeverShow) {
  const BitOrderCase cases[] = {
      {1, 0x80, {0}},    {1, 0x7F, {}}, {8, 0x01, {7}}, {8, 0x81, {0, 7}}, {6, 0x03, {}}, {6, 0xFF, {0, 1, 2, 3, 4, 5}},
      {6, 0x24, {2, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "W=" << c.width << " row=" << int(c.row));
    screen.fill(Background);
    text::Font font = CodePatternFont(c.width);
    text::DrawChar(screen, font, c.row, 20, 30, Ink);
    for (int k = 0; k < 8; ++k) {
      bool lit = std::find(c.litColumns.begin(), c.litColumns.end(), k) != c.litColumns.end();
      EXPECT_EQ(At(screen, 20 + k, 30), lit ? Ink : Background) << "column " << k;
    }
  }
}

TEST_F(FontDrawing, ClearBitsKeepWhateverWasThereAndColourZeroPaints) {
  text::Font font = CodePatternFont(8);
  // Values 1 to 8 give each column its own old colour, none of them 0, so painting with 0 is
  // visible and each clear column can be checked against what it held.
  for (int k = 0; k < 8; ++k) screen[40 * 320 + 50 + k] = static_cast<uint8_t>(k + 1);
  text::DrawChar(screen, font, 0xA0, 50, 40, 0);
  EXPECT_EQ(At(screen, 50, 40), 0);
  EXPECT_EQ(At(screen, 52, 40), 0);
  for (int k : {1, 3, 4, 5, 6, 7}) EXPECT_EQ(At(screen, 50 + k, 40), k + 1) << "column " << k;
}

TEST_F(FontDrawing, EveryRowOfTheGlyphIsDrawnAndNoMore) {
  text::Font font;
  font.glyphWidth = 6;
  font.glyphHeight = 3;
  // Row r lights column r, a diagonal, so a repeated or swapped row would miss its pixel. Row 3
  // would show at y = 13 if it were drawn.
  font.glyphs['A'] = {0x80, 0x40, 0x20, 0xFF};  // row 3 lies past H
  text::DrawChar(screen, font, 'A', 10, 10, Ink);
  EXPECT_EQ(At(screen, 10, 10), Ink);
  EXPECT_EQ(At(screen, 11, 11), Ink);
  EXPECT_EQ(At(screen, 12, 12), Ink);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(At(screen, 10 + k, 13), Background);
}

// Where char is signed, code 200 travels through the string as -56. It has to become unsigned
// again before it indexes the 256 glyphs.
TEST_F(FontDrawing, CodesAbove127DrawTheirOwnGlyphsAlsoFromAString) {
  text::Font font = CodePatternFont(8);
  for (int code = 128; code < 256; ++code) {
    screen.fill(Background);
    int16_t x = 0;
    text::DrawString(screen, font, std::string(1, static_cast<char>(code)), x, 0, Ink);
    for (int k = 0; k < 8; ++k)
      ASSERT_EQ(At(screen, k, 0), (code & (0x80 >> k)) ? Ink : Background) << "code " << code << " column " << k;
  }
}

TEST_F(FontDrawing, DrawStringAdvancesTheCallersXByWidthPerCharacter) {
  text::Font font = text_test::MakeMarkFont(6, 8);
  int16_t x = 210;
  text::DrawString(screen, font, "PLACING BLOCKS", x, 50, Ink);
  EXPECT_EQ(x, 294);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(At(screen, 210 + 6 * i, 50), Ink) << "character " << i;
  EXPECT_EQ(At(screen, 294, 50), Background);
}

TEST_F(FontDrawing, DrawStringOfNothingDrawsNothingAndKeepsX) {
  text::Font font = text_test::MakeMarkFont(6, 8);
  platform::Framebuffer before = screen;
  int16_t x = 77;
  text::DrawString(screen, font, "", x, 50, Ink);
  EXPECT_EQ(x, 77);
  EXPECT_EQ(screen, before);
}

// DrawString does not break lines, unlike DrawText. Backquote is 0x60 and lights columns 1 and 2
// of its cell; carriage return is 0x0D and lights columns 4, 5 and 7 of the next.
TEST_F(FontDrawing, DrawStringDrawsSeparatorsAsGlyphsOnTheSameLine) {
  text::Font font = CodePatternFont(8);
  int16_t x = 0;
  text::DrawString(screen, font, "A`\r", x, 0, Ink);
  EXPECT_EQ(x, 24);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(At(screen, 8 + k, 0), ('`' & (0x80 >> k)) ? Ink : Background);
    EXPECT_EQ(At(screen, 16 + k, 0), ('\r' & (0x80 >> k)) ? Ink : Background);
  }
}

TEST_F(FontDrawing, BeforeAnyLoadNothingIsDrawnAndNothingAdvances) {
  text::Font font;
  font.glyphs['A'][0] = 0xFF;  // W = 0 shows no column of it
  platform::Framebuffer before = screen;
  int16_t x = 5;
  text::DrawString(screen, font, "AAA", x, 5, Ink);
  text::DrawText(screen, font, "A`A", 5, 5, Ink);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(screen, before);
  EXPECT_EQ(text::TextWidth(font, "AAA"), 0);
}

struct PenCase {
  int width, height;
  int16_t x, y;
  int penX, penY;
};

TEST_F(FontDrawing, DrawTextStartsThePenHalfACellInRoundedHalfToEven) {
  const PenCase cases[] = {
      {7, 8, 10, 0, 14, 2},   // 13.5 -> 14
      {7, 8, 11, 0, 14, 2},   // 14.5 -> 14
      {5, 8, 0, 0, 2, 2},     // 2.5 -> 2
      {3, 8, 0, 0, 2, 2},     // 1.5 -> 2
      {6, 6, 0, 0, 3, 2},     // 1.5 -> 2
      {6, 10, 0, 0, 3, 2},    // 2.5 -> 2
      {6, 14, 0, 20, 3, 24},  // 23.5 -> 24
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "W=" << c.width << " H=" << c.height << " x=" << c.x << " y=" << c.y);
    screen.fill(Background);
    text::Font font = text_test::MakeMarkFont(c.width, c.height);
    text::DrawText(screen, font, "A", c.x, c.y, Ink);
    EXPECT_EQ(At(screen, c.penX, c.penY), Ink);
    EXPECT_EQ(At(screen, c.penX - 1, c.penY), Background);
    EXPECT_EQ(At(screen, c.penX, c.penY - 1), Background);
  }
}

// Each separator returns the pen to x = 13 and lowers it by H = 8, so the five lines sit at y =
// 22, 30, 38, 46 and 54.
TEST_F(FontDrawing, DrawTextStartsEachLineAtThePenStartOneHeightLower) {
  text::Font font = text_test::MakeMarkFont(6, 8);
  text::DrawText(screen, font, "AB`C\rD``E", 10, 20, Ink);
  // Pen start (13, 22).
  EXPECT_EQ(At(screen, 13, 22), Ink);
  EXPECT_EQ(At(screen, 19, 22), Ink);
  EXPECT_EQ(At(screen, 13, 30), Ink);         // after the backquote
  EXPECT_EQ(At(screen, 13, 38), Ink);         // after the carriage return
  EXPECT_EQ(At(screen, 13, 46), Background);  // two separators leave one empty line
  EXPECT_EQ(At(screen, 13, 54), Ink);
  EXPECT_EQ(At(screen, 19, 30), Background);  // separators are not drawn
  EXPECT_EQ(At(screen, 25, 22), Background);
}

TEST_F(FontDrawing, PixelsPastTheScreenEdgeAreSkippedNotWrapped) {
  text::Font font;
  font.glyphWidth = 8;
  font.glyphHeight = 4;
  font.glyphs['X'] = {0xFF, 0xFF, 0xFF, 0xFF};
  screen.fill(Background);
  // Columns 316 to 319 and rows 197 to 199 fit. Without a check, column 320 of row 197 would be
  // byte 198 * 320, the first pixel of row 198.
  text::DrawChar(screen, font, 'X', 316, 197, Ink);  // right and bottom edges
  text::DrawChar(screen, font, 'X', -3, 10, Ink);    // left edge
  text::DrawChar(screen, font, 'X', 100, -2, Ink);   // top edge
  for (int y = 197; y < 200; ++y)
    for (int x = 316; x < 320; ++x) EXPECT_EQ(At(screen, x, y), Ink);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(At(screen, x, 198), Background) << "wrapped onto the next row";
  // Row 200 begins at VisibleBytes, still inside the buffer, so a missing bottom check would write
  // there without crashing and has to be looked for.
  for (int offset = platform::VisibleBytes; offset < 65536; ++offset) ASSERT_EQ(screen[offset], Background);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(At(screen, x, 10), Ink);
  // x = -3 in row 10 would be byte 3197, which is x = 317 in row 9.
  for (int x = 315; x < 320; ++x) EXPECT_EQ(At(screen, x, 9), Background) << "wrapped back a row";
  EXPECT_EQ(At(screen, 100, 0), Ink);
  EXPECT_EQ(At(screen, 100, 1), Ink);
  EXPECT_EQ(At(screen, 100, 2), Background);
  EXPECT_EQ(At(screen, 100, 199), Background);
}

// Blanks and separators count like other characters, so a text of two lines measures the sum of
// both and the separator.
TEST(TextWidth, IsTheLengthTimesTheGlyphWidth) {
  text::Font font = text_test::MakeMarkFont(6, 8);
  EXPECT_EQ(text::TextWidth(font, ""), 0);
  EXPECT_EQ(text::TextWidth(font, "   MENU   "), 60);
  EXPECT_EQ(text::TextWidth(font, "A`B"), 18);
}

// ---- loading ----

std::vector<uint8_t> FontFile(int width, int height, int glyphBytes) {
  // Two header bytes, width and height, then the glyph bytes. Their number is given apart from the
  // sizes so that a case can be too short or too long. Since 7 is odd, the pattern repeats only
  // after 256 bytes, so data read from a slightly wrong offset does not match.
  std::vector<uint8_t> bytes{static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
  for (int j = 0; j < glyphBytes; ++j) bytes.push_back(static_cast<uint8_t>(j * 7 + 1));
  return bytes;
}

// A font holding something in every byte, to see what a load changes.
text::Font FilledFont() {
  text::Font font;
  font.glyphWidth = 5;
  font.glyphHeight = 7;
  for (auto& slot : font.glyphs) slot.fill(0x5A);
  return font;
}

void ExpectSameFont(const text::Font& a, const text::Font& b) {
  EXPECT_EQ(a.glyphWidth, b.glyphWidth);
  EXPECT_EQ(a.glyphHeight, b.glyphHeight);
  EXPECT_TRUE(a.glyphs == b.glyphs);
}

class FontLoading : public ::testing::Test {
 protected:
  void SetUp() override { machine.workFolder = folder.path(); }
  // host comes before machine because members are built in declaration order and machine is given
  // host.
  platform::HeadlessHost host;
  platform::Machine machine{host};
  text_test::ScratchFolder folder;
  services::PosixFileSystem files;
};

// Glyphs are packed in the file at H bytes each but sit in slots of 16 rows in memory. With H = 8,
// row 3 of code 65 is byte 2 + 65 * 8 + 3 = 525. Rows from H on must keep the 0x5A they held
// before the load.
TEST_F(FontLoading, AWholeFileSetsTheSizesAndTheFirstHRowsOfEverySlot) {
  for (auto [width, height] : {std::pair{6, 8}, std::pair{8, 16}, std::pair{1, 1}}) {
    SCOPED_TRACE(testing::Message() << "W=" << width << " H=" << height);
    std::vector<uint8_t> bytes = FontFile(width, height, 256 * height);
    folder.Write("scr13.FNT", bytes);
    text::Font font = FilledFont();
    auto result = text::LoadFont(machine, files, font, "scr13");
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(font.glyphWidth, width);
    EXPECT_EQ(font.glyphHeight, height);
    for (int code = 0; code < 256; ++code)
      for (int r = 0; r < 16; ++r)
        ASSERT_EQ(font.glyphs[code][r], r < height ? bytes[2 + code * height + r] : 0x5A)
            << "code " << code << " row " << r;
  }
}

// At first just the data folder holds the font, giving width 4. Once the work folder has one of
// the same name, its width 7 wins.
TEST_F(FontLoading, TheDataFoldersAreSearchedAfterTheCurrentFolder) {
  text_test::ScratchFolder data;
  data.Write("scr13.FNT", FontFile(4, 2, 512));
  machine.dataFolders = {data.path()};
  text::Font font;
  ASSERT_TRUE(text::LoadFont(machine, files, font, "scr13").has_value());
  EXPECT_EQ(font.glyphWidth, 4);
  folder.Write("scr13.FNT", FontFile(7, 3, 768));
  ASSERT_TRUE(text::LoadFont(machine, files, font, "scr13").has_value());
  EXPECT_EQ(font.glyphWidth, 7);
}

struct RefusalCase {
  const char* what;
  // Tells a missing file from an empty one, as neither has bytes.
  bool exists;
  std::vector<uint8_t> bytes;
  const char* fault;  // a part of the message
};

// The sizes are judged before the length: the 17-high file has 16 glyph bytes and is still
// reported for its height. After that the length must be exactly 2 + 256 * H, which is 2050 for H
// = 8 and 4098 for the tallest font; 83 glyph bytes make a file of 85.
TEST_F(FontLoading, ABadFileIsRefusedNamingTheFileAndTheFaultAndTheFontStaysAsItWas) {
  const RefusalCase cases[] = {
      {"missing", false, {}, "not found"},
      {"W 0", true, FontFile(0, 8, 2048), "width 0"},
      {"W 9", true, FontFile(9, 8, 2048), "width 9"},
      {"H 0", true, FontFile(6, 0, 0), "height 0"},
      {"H 17", true, FontFile(6, 17, 16), "height 17"},
      {"W 255", true, FontFile(255, 16, 4096), "width 255"},
      {"only one header byte", true, {6}, "ends before"},
      {"empty", true, {}, "ends before"},
      // Every glyph must be there, and nothing after them: a font cut
      // short would draw blank labels.
      {"ten glyphs and three rows", true, FontFile(6, 8, 10 * 8 + 3),
       "is 85 bytes long; 256 glyphs of 6 x 8 need 2050"},
      {"the header alone", true, FontFile(6, 8, 0), "is 2 bytes long; 256 glyphs of 6 x 8 need 2050"},
      {"a byte past the glyphs", true, FontFile(6, 8, 2049), "is 2051 bytes long"},
      {"as long as no font can be", true, FontFile(8, 16, 256 * 16 + 1), "more than the 4098"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case wrote. For a file that is not there, remove returns false and
    // does not throw.
    std::filesystem::remove(folder.path() / "bad.FNT");
    if (c.exists) folder.Write("bad.FNT", c.bytes);
    text::Font font = FilledFont();
    auto result = text::LoadFont(machine, files, font, "bad");
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().message.find("bad.FNT"), std::string::npos) << result.error().message;
    EXPECT_NE(result.error().message.find(c.fault), std::string::npos) << result.error().message;
    ExpectSameFont(font, FilledFont());
  }
}

TEST_F(FontLoading, AFolderInPlaceOfTheFileIsRefused) {
  std::filesystem::create_directory(folder.path() / "dir.FNT");
  text::Font font = FilledFont();
  auto result = text::LoadFont(machine, files, font, "dir");
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().message.find("dir.FNT"), std::string::npos) << result.error().message;
  ExpectSameFont(font, FilledFont());
}

}  // namespace
