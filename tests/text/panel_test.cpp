/*
 * Draws panels and message boxes into a headless Machine in graphics mode and reads single pixels
 * back from its display. The display is filled with a colour the panels do not use, so the tests
 * see both what was drawn and where it stopped. MeasureText is tested on its own, since the size
 * of a message box follows from the longest line and the separator count.
 */
#include "text/panel.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"
#include "test_font.h"

namespace {

constexpr uint8_t Background = 99;

class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.mode = platform::VideoMode::Graphics;
    machine.display.fill(Background);
  }
  uint8_t At(int x, int y) const { return machine.display[y * platform::ScreenWidth + x]; }

  platform::HeadlessHost host;
  platform::Machine machine{host};
};

struct PixelCase {
  int x, y;
  uint8_t colour;
};

// Far edges are inclusive: from (30, 40), w 20 and h 10 reach (50, 50), 21 columns by 11 rows.
struct PanelCase {
  const char* what;
  int16_t style;
  std::vector<PixelCase> pixels;  // for a panel at (30, 40), w 20, h 10
};

TEST_F(Panels, EdgesCornersAndFillOfBothStyles) {
  const PanelCase cases[] = {
      {"raised",
       text::Raised,
       {
           {30, 40, 15},
           {30, 49, 15},
           {49, 40, 15},  // top and left lines, each stopping one short
           {50, 40, 7},
           {30, 50, 7},  // the two bevel corners
           {50, 50, 20},
           {50, 45, 20},
           {40, 50, 20},  // right and bottom outline
           {31, 41, 7},
           {49, 49, 7},  // inside
           {51, 45, Background},
           {40, 51, Background},
           {29, 45, Background},
           {40, 39, Background},
       }},
      {"sunken",
       text::Sunken,
       {
           {30, 40, 8},
           {50, 40, 8},
           {30, 50, 8},
           {50, 50, 8},
           {30, 45, 8},
           {40, 40, 8},
           {31, 41, 24},
           {31, 49, 24},
           {49, 41, 24},  // inner top and left lines
           {31, 50, 8},
           {50, 41, 8},  // the inner lines stop at the outline
           {32, 42, 7},
           {49, 49, 7},
           {51, 45, Background},
           {40, 51, Background},
       }},
      {"any other style is sunken", 3, {{50, 40, 8}, {30, 50, 8}, {31, 41, 24}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    machine.display.fill(Background);
    text::DrawPanel(machine, 30, 40, 20, 10, c.style);
    for (const auto& p : c.pixels) EXPECT_EQ(At(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
  }
}

// The panel would reach (330, 210). Unclipped, columns 320 to 330 would come out at x = 0 to 10
// one row lower, and rows from 200 on would land past VisibleBytes, still in the buffer.
TEST_F(Panels, APanelReachingPastTheScreenIsCutNotWrapped) {
  text::DrawPanel(machine, 310, 190, 20, 20, text::Raised);
  EXPECT_EQ(At(310, 190), 15);
  EXPECT_EQ(At(319, 199), 7);
  for (int y = 190; y < 200; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(At(x, y), Background) << "(" << x << ", " << y << ")";
  for (int offset = platform::VisibleBytes; offset < 65536; ++offset) ASSERT_EQ(machine.display[offset], Background);
}

// A separator is counted in the length of the line it ends: "ABC`D\rEF" has lines of 4, 2 and 2
// characters, so longest is 4.
TEST(MeasureText, CountsTheSeparatorThatEndsALine) {
  struct Case {
    const char* text;
    int longest, separators;
  } cases[] = {
      {"", 0, 0}, {"   MENU   ", 10, 0}, {"AB`", 3, 1}, {"A`BCD", 3, 1}, {"ABC`D\rEF", 4, 2}, {"``", 1, 2},
  };
  for (const auto& c : cases) {
    text::TextMeasure m = text::MeasureText(c.text);
    EXPECT_EQ(m.longest, c.longest) << '"' << c.text << '"';
    EXPECT_EQ(m.separators, c.separators) << '"' << c.text << '"';
  }
}

struct BoxCase {
  const char* text;
  int right, bottom;  // the panel's far corner, for a box at (0, 0)
};

// With the 6 x 8 font the far corner is (6 * (longest + 1), 8 * (separators + 1) + 1). "A`BCDE"
// has longest 4 and one separator, giving (30, 17).
TEST_F(Panels, AMessageBoxIsSizedToItsText) {
  const BoxCase cases[] = {
      {"   MENU   ", 66, 9}, {"", 6, 9},
      {"AB`", 24, 17},  // the trailing separator adds an empty line
      {"A`BCDE", 30, 17},    {"GO PLACING CREATURES", 126, 9},
  };
  text::Font font = text_test::MakeMarkFont(6, 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    machine.display.fill(Background);
    text::MessageBox(machine, font, 0, 0, c.text, text::Raised);
    EXPECT_EQ(At(0, 0), 15);
    EXPECT_EQ(At(c.right, c.bottom), 20);
    EXPECT_EQ(At(c.right, 0), 7);
    EXPECT_EQ(At(0, c.bottom), 7);
    EXPECT_EQ(At(c.right + 1, c.bottom), Background);
    EXPECT_EQ(At(c.right, c.bottom + 1), Background);
  }
}

TEST_F(Panels, MessageBoxTextStartsAtFourOneInColourZeroOneLinePerSeparator) {
  text::Font font = text_test::MakeMarkFont(6, 8);
  text::MessageBox(machine, font, 0, 0, "   MENU   ", text::Raised);
  // Blanks are marked as well, so all ten cells show a pixel.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(At(4 + 6 * i, 1), 0) << "character " << i;
  EXPECT_EQ(At(5, 1), 7);
  EXPECT_EQ(At(4, 2), 7);

  machine.display.fill(Background);
  text::MessageBox(machine, font, 100, 50, "AB`C", text::Raised);
  EXPECT_EQ(At(104, 51), 0);
  EXPECT_EQ(At(110, 51), 0);
  EXPECT_EQ(At(116, 51), 7);  // the separator draws nothing
  // C starts the second line at the first line's x, 8 rows lower.
  EXPECT_EQ(At(104, 59), 0);
  EXPECT_EQ(At(110, 59), 7);
}

TEST_F(Panels, AnEmptyMessageBoxDrawsNoText) {
  text::Font font = text_test::MakeMarkFont(6, 8);
  text::MessageBox(machine, font, 0, 0, "", text::Raised);
  // These are the pixels inside the box's outline; grey throughout means no mark was drawn.
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 6; ++x) EXPECT_EQ(At(x, y), 7) << "(" << x << ", " << y << ")";
}

TEST_F(Panels, MessageBoxLeavesThePointerAlone) {
  text::Font font = text_test::MakeMarkFont(6, 8);
  machine.mouse.Reset(true);
  machine.mouse.Show();
  uint32_t changes = machine.mouse.changes;
  text::MessageBox(machine, font, 0, 0, "HELLO", text::Raised);
  // A hide undone before the return would still leave Visible() true, so changes is compared too.
  EXPECT_EQ(machine.mouse.changes, changes);
  EXPECT_TRUE(machine.mouse.Visible());
}

}  // namespace
