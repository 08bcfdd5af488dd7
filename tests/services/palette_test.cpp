/*
 * Checks the palette services and, with them, the clock, the timed wait, the keyboard port and the
 * wait for a frame. Most tests use a host whose time stands still until the test sets it and which
 * copies the palette at each frame wait, so a fade can be checked step by step and a wait to the
 * microsecond. A running wait is ended by machine.Poll, so a test moves the clock first and then
 * polls.
 */
#include "services/palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_host.h"

namespace {

using platform::Rgb;

// A host whose clock is set by the test, and that keeps the palette as it
// stood at the start of every display frame.
class ClockHost : public platform::Host {
 public:
  void Poll(platform::Machine&) override { ++polls; }
  void WaitFrame(platform::Machine& machine) override { frames.push_back(machine.palette); }
  void Bell() override {}
  platform::ClockReading Now() override { return now; }

  platform::ClockReading now;
  int polls = 0;
  std::vector<platform::Palette> frames;
};

class PaletteTest : public testing::Test {
 protected:
  ClockHost host;
  platform::Machine machine{host};
};

TEST_F(PaletteTest, SetKeepsTheLowSixBitsAndTheLowByteOfTheIndex) {
  struct Case {
    int index, r, g, b;
    int entry;
    Rgb rgb;
  };
  // Colours keep their low 6 bits: 64 becomes 0, 65 becomes 1 and 127 becomes 63. The index keeps
  // its low 8: 261 names entry 5 and -1 entry 255, in the read below as in the write.
  const Case cases[] = {
      {5, 64, 65, 127, 5, {0, 1, 63}},
      {7, 63, 0, 1, 7, {63, 0, 1}},
      {261, 1, 2, 3, 5, {1, 2, 3}},
      {-1, -1, 0x40, 0x7F, 255, {63, 0, 63}},
  };
  for (const Case& c : cases) {
    services::SetPaletteEntry(machine, static_cast<int16_t>(c.index), static_cast<int16_t>(c.r),
                              static_cast<int16_t>(c.g), static_cast<int16_t>(c.b));
    EXPECT_EQ(machine.palette[c.entry], c.rgb) << "index " << c.index;
    int16_t r = -1, g = -1, b = -1;
    const auto index = static_cast<int16_t>(c.index);
    services::GetPaletteEntry(machine, index, r, g, b);
    EXPECT_EQ(r, c.rgb.r);
    EXPECT_EQ(g, c.rgb.g);
    EXPECT_EQ(b, c.rgb.b);
  }
}

TEST_F(PaletteTest, GetReadsTheIndexBeforeAnyOutputIsStored) {
  machine.palette[5] = {10, 20, 30};
  int16_t v = 5, g = 0, b = 0;
  // v is both the index and the red output. Were the index looked up again after red is stored,
  // green and blue would come from entry 10.
  services::GetPaletteEntry(machine, v, v, g, b);
  EXPECT_EQ(v, 10);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 30);
}

TEST_F(PaletteTest, FadeTakesOneStepPerFrameFor64Frames) {
  machine.palette[0] = {63, 63, 63};
  machine.palette[7] = {63, 0, 1};
  machine.palette[8] = {0, 0, 0};
  machine.palette[255] = {2, 40, 0};
  services::FadeToBlack(machine);
  // Each pass waits for the frame first, so frame 0 still shows the untouched palette and frame 63
  // shows level 0. Levels already at 0 stay there instead of wrapping round.
  ASSERT_EQ(host.frames.size(), 64u);
  // The frame after the first pass shows the first step.
  EXPECT_EQ(host.frames[1][7], (Rgb{62, 0, 0}));
  EXPECT_EQ(host.frames[1][0], (Rgb{62, 62, 62}));
  EXPECT_EQ(host.frames[1][255], (Rgb{1, 39, 0}));
  // Frame k shows the palette after k passes: one step each.
  for (int k = 0; k < 64; ++k) {
    auto level = static_cast<uint8_t>(63 - k);
    EXPECT_EQ(host.frames[k][0], (Rgb{level, level, level})) << "frame " << k;
  }
  for (const platform::Palette& frame : host.frames) EXPECT_EQ(frame[8], (Rgb{0, 0, 0}));
  for (const Rgb& rgb : machine.palette) EXPECT_EQ(rgb, (Rgb{0, 0, 0}));
}

TEST_F(PaletteTest, HalveChangesEntries17To255Only) {
  // Entry 16 gets the same colour as 17, so the two sides of the limit can be compared. Halving
  // rounds down: 63 becomes 31 and 1 becomes 0.
  machine.palette[16] = {63, 31, 1};
  machine.palette[17] = {63, 31, 1};
  machine.palette[255] = {40, 1, 2};
  platform::Palette before = machine.palette;
  services::HalvePalette(machine);
  EXPECT_EQ(host.frames.size(), 1u);
  EXPECT_EQ(machine.palette[17], (Rgb{31, 15, 0}));
  EXPECT_EQ(machine.palette[255], (Rgb{20, 0, 1}));
  for (int e = 0; e <= 16; ++e) EXPECT_EQ(machine.palette[e], before[e]) << e;
}

TEST_F(PaletteTest, TickCountRunsAt1193182Over65536Hertz) {
  // The count is the seconds times 1193182 / 65536, rounded down: one second is 18.2 ticks and
  // reads 18. LL keeps the products for the hour and the day from overflowing a 32-bit int.
  const std::pair<int64_t, uint32_t> cases[] = {
      {0, 0},     {54925, 0},  // a tick is 54,925.4 us
      {54926, 1}, {1000000, 18}, {3600LL * 1000000, 65543}, {86400LL * 1000000 - 1, 1573042},
  };
  for (auto [us, ticks] : cases) {
    host.now.microsecondsSinceMidnight = us;
    EXPECT_EQ(services::GetTickCount(machine), ticks) << us;
  }
  EXPECT_EQ(host.polls, 6);
}

TEST_F(PaletteTest, TimeAndDateAreStoredLowestUnitFirst) {
  host.now = {1995, 3, 2, (13 * 3600 + 45 * 60 + 7) * 1000000LL + 990000};
  int16_t year = 0, month = 0, day = 0;
  services::GetDate(machine, year, month, day);
  EXPECT_EQ(year, 1995);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 2);
  int16_t hours = 0, minutes = 0, seconds = 0;
  services::GetTime(machine, hours, minutes, seconds);
  EXPECT_EQ(hours, 13);
  EXPECT_EQ(minutes, 45);
  EXPECT_EQ(seconds, 7);
  // One variable for all three outputs keeps the one stored last.
  int16_t one = 0;
  services::GetDate(machine, one, one, one);
  EXPECT_EQ(one, 1995);
  services::GetTime(machine, one, one, one);
  EXPECT_EQ(one, 13);
}

TEST_F(PaletteTest, TimedWaitSetsBit7OnceTheIntervalHasPassed) {
  host.now.microsecondsSinceMidnight = 5000000;
  uint8_t flag = 0xFF;
  // The unit is 65536 microseconds, so 16 of them last 1048576. The flag is cleared at once and
  // written again by a later Poll, so it must live as long as the wait runs.
  services::StartTimedWait(machine, flag, 16);
  EXPECT_EQ(flag, 0);
  host.now.microsecondsSinceMidnight = 5000000 + 1048575;
  machine.Poll();
  EXPECT_EQ(flag, 0);
  host.now.microsecondsSinceMidnight = 5000000 + 1048576;
  machine.Poll();
  EXPECT_EQ(flag, 0x80);
}

TEST_F(PaletteTest, SecondTimedWaitWhileOneRunsIsRefused) {
  host.now.microsecondsSinceMidnight = 0;
  uint8_t first = 0, second = 0x11;
  services::StartTimedWait(machine, first, 1);
  // The refused call still clears its flag from 0x11, and the end of the first wait leaves it at
  // 0.
  services::StartTimedWait(machine, second, 1);
  EXPECT_EQ(second, 0);
  host.now.microsecondsSinceMidnight = 10000000;
  machine.Poll();
  EXPECT_EQ(first, 0x80);
  EXPECT_EQ(second, 0);
  // Once the first has ended a new wait is taken.
  services::StartTimedWait(machine, second, 1);
  host.now.microsecondsSinceMidnight = 10000000 + 65536;
  machine.Poll();
  EXPECT_EQ(second, 0x80);
}

TEST(KeyboardPort, PollsAndReturnsTheLastScanCode) {
  platform::HeadlessHost host;
  platform::Machine machine(host);
  host.Key('a');
  // The key goes down and up at one poll: the port holds the release.
  EXPECT_EQ(services::ReadKeyboardPort(machine), 0x1E | 0x80);
  EXPECT_EQ(host.polls, 1u);
  EXPECT_EQ(machine.keyboard.Queued(), 1u);  // nothing taken from the buffer
}

TEST(WaitVerticalRetrace, WaitsForOneFrame) {
  platform::HeadlessHost host;
  platform::Machine machine(host);
  services::WaitVerticalRetrace(machine);
  services::WaitVerticalRetrace(machine);
  EXPECT_EQ(host.frames, 2u);
}

}  // namespace
