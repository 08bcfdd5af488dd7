/*
 * Drives a Machine through a HeadlessHost: input steps are scripted first, then taken by
 * Machine::Poll, so a test decides which poll sees which step. The script tests look at keyboard,
 * mouse and timed-wait state between polls. The screenshot tests write to the display, palette or
 * text cells, encode the screen with ScreenPng and decode it again in ReadScreen, so that pixels
 * are compared after a full round trip.
 */
#include "platform/headless/headless_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/builtin_font.h"
#include "platform/png/png.h"

namespace {

using platform::HeadlessHost;
using platform::Machine;

TEST(HeadlessHost, EachStepIsTakenAtOnePollAndWaitLetsPollsPass) {
  HeadlessHost host;
  Machine machine(host);
  // Poll 1 takes 'a', the wait fills polls 2 to 4, and 'b' arrives at poll 5.
  host.Key('a').Wait(3).Key('b');
  machine.Poll();
  EXPECT_EQ(machine.keyboard.Queued(), 1u);
  for (int i = 0; i < 3; ++i) {
    machine.Poll();
    EXPECT_EQ(machine.keyboard.Queued(), 1u) << "poll " << i;
  }
  machine.Poll();
  EXPECT_EQ(machine.keyboard.Queued(), 2u);
  EXPECT_TRUE(host.ScriptDone());
}

TEST(HeadlessHost, ThrowsScriptExhaustedOnceTheGraceAfterTheScriptHasPassed) {
  HeadlessHost host;
  Machine machine(host);
  host.Key('a');
  machine.Poll();
  // The poll that took 'a' is not part of the grace: GracePolls more must pass quietly, and the
  // one after them throws.
  for (int i = 0; i < HeadlessHost::GracePolls; ++i) ASSERT_NO_THROW(machine.Poll()) << "poll " << i;
  EXPECT_THROW(machine.Poll(), platform::ScriptExhausted);
}

TEST(HeadlessHost, APendingTimedWaitIsNotTakenForWaitingOnInput) {
  HeadlessHost host;
  Machine machine(host);
  uint8_t flag = 0;
  machine.timedWaitFlag = &flag;
  machine.timedWaitDeadline = host.Now().microsecondsSinceMidnight + 60'000'000;  // a minute
  // Three polls at most for a wait of a minute: the host has to move its own clock on to the
  // deadline, since the polls alone take next to no time.
  for (int i = 0; i < 3 && !(flag & 0x80); ++i) machine.Poll();
  EXPECT_EQ(flag & 0x80, 0x80);
  EXPECT_GE(host.Now().microsecondsSinceMidnight, machine.timedWaitDeadline);
}

TEST(HeadlessHost, PointerMovesAreInPixelsOfTheMode) {
  HeadlessHost host;
  Machine machine(host);
  machine.SetMode(platform::VideoMode::Graphics);
  machine.mouse.Reset(true);
  host.Move(10, 20).Press(1);
  machine.Poll();
  // Move and Press are two steps, so the button is down only after the second poll.
  machine.Poll();
  // In graphics mode the driver counts two units to a pixel in x and one in y, so pixel (10, 20)
  // reads as (20, 20). In text mode below, x stays 10.
  EXPECT_EQ(machine.mouse.Physical().x, 20);
  EXPECT_EQ(machine.mouse.Physical().y, 20);
  EXPECT_EQ(machine.mouse.Physical().buttons, 1);
  machine.SetMode(platform::VideoMode::Text);
  host.Move(10, 20);
  machine.Poll();
  EXPECT_EQ(machine.mouse.Physical().x, 10);
}

TEST(HeadlessHost, ShiftStepsChangeTheShiftWord) {
  HeadlessHost host;
  Machine machine(host);
  host.ShiftDown().ShiftUp();
  machine.Poll();
  EXPECT_EQ(machine.keyboard.shiftFlags, platform::shift::LeftShift);
  machine.Poll();
  EXPECT_EQ(machine.keyboard.shiftFlags, 0);
  EXPECT_TRUE(machine.keyboard.Empty());
}

// ---- screenshots ----

// The screen's PNG read back: 8-bit RGB (colour type 2), and its pixels.
struct ScreenPicture {
  int width = 0, height = 0;
  uint8_t colourType = 0;
  std::vector<uint8_t> rgb;
};

ScreenPicture ReadScreen(const Machine& machine) {
  const std::vector<uint8_t> bytes = platform::ScreenPng(machine);
  ScreenPicture picture;
  const auto decoded = platform::DecodePng(bytes);
  EXPECT_TRUE(decoded) << decoded.error().message;
  // Byte 25 follows the signature (8), the chunk's length and type (8), width and height (8) and
  // the bit depth (1), so 26 bytes are needed. After a failure the picture stays empty, and the
  // callers' size assertion stops them before they index it.
  if (!decoded || bytes.size() < 26) return picture;
  picture.width = decoded->width;
  picture.height = decoded->height;
  picture.colourType = bytes[25];  // in IHDR, the first chunk
  for (size_t i = 0; i < decoded->rgba.size(); i += 4) {
    EXPECT_EQ(decoded->rgba[i + 3], 255) << "pixel " << i / 4 << " is not opaque";
    picture.rgb.insert(picture.rgb.end(), decoded->rgba.begin() + i, decoded->rgba.begin() + i + 3);
  }
  return picture;
}

class ScreenPngTest : public testing::Test {
 protected:
  // The host must be declared before the machine, because members are built in this order and the
  // machine is built from the host.
  HeadlessHost host;
  Machine machine{host};
};

TEST_F(ScreenPngTest, TheGraphicsScreenIs320By200ThroughThePalette) {
  machine.SetMode(platform::VideoMode::Graphics);
  // Palette levels run from 0 to 63 and are scaled to 0 to 255, rounding down: 32 * 255 / 63 =
  // 129.5 gives 129.
  machine.palette[77] = {63, 32, 0};
  machine.display[5 * 320 + 7] = 77;
  machine.display[199 * 320 + 319] = 15;
  const ScreenPicture png = ReadScreen(machine);
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.colourType, 2);
  ASSERT_EQ(png.rgb.size(), 320u * 200 * 3);
  auto pixel = [&](int x, int y) {
    size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
    return std::vector<int>{png.rgb[at], png.rgb[at + 1], png.rgb[at + 2]};
  };
  EXPECT_EQ(pixel(7, 5), (std::vector<int>{255, 129, 0}));
  EXPECT_EQ(pixel(319, 199), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0}));
}

TEST_F(ScreenPngTest, TheTextScreenIs640By400InCellsOf8By16) {
  machine.SetMode(platform::VideoMode::Text);
  machine.text.At(0, 0).character = 'A';
  machine.text.At(24, 79).character = 219;
  const ScreenPicture png = ReadScreen(machine);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
  ASSERT_EQ(png.rgb.size(), 640u * 400 * 3);
  const auto& font = platform::BuiltinFont();
  // Every row of a glyph appears twice; lit pixels are light grey.
  for (auto [row, column] : {std::pair{0, 0}, std::pair{24, 79}}) {
    uint8_t character = machine.text.At(row, column).character;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        // A glyph is eight bytes, one for each row, with the leftmost pixel in the top bit. y / 2
        // maps the 16 screen rows onto these eight.
        bool lit = font[character * 8 + y / 2] & (0x80 >> x);
        // For cell (24, 79) with y = 15 and x = 7 this is pixel 399 * 640 + 639 = 255999, the last
        // of the picture.
        size_t at = ((static_cast<size_t>(row) * 16 + y) * 640 + column * 8 + x) * 3;
        ASSERT_EQ(png.rgb[at], lit ? 0xAA : 0) << row << "," << column << " " << x << "," << y;
        ASSERT_EQ(png.rgb[at + 2], png.rgb[at]);
      }
  }
}

}  // namespace
