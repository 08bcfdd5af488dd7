/*
 * Tests what Machine does itself: the start palette, what a mode switch wipes, and when a timed
 * wait ends. The wait tests replace the headless host with ClockHost, so that time stands still
 * between polls and the exact microsecond of the end can be checked.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"

namespace {

TEST(DefaultPalette, HasTheColoursTheEditorRelyOn) {
  const auto& p = platform::DefaultPalette();
  EXPECT_EQ(p[0], (platform::Rgb{0, 0, 0}));
  EXPECT_EQ(p[4], (platform::Rgb{42, 0, 0}));
  EXPECT_EQ(p[7], (platform::Rgb{42, 42, 42}));
  EXPECT_EQ(p[15], (platform::Rgb{63, 63, 63}));
  EXPECT_EQ(p[20], (platform::Rgb{14, 14, 14}));
  EXPECT_EQ(p[24], (platform::Rgb{28, 28, 28}));
  EXPECT_EQ(p[32], (platform::Rgb{0, 0, 63}));
  EXPECT_EQ(p[40], (platform::Rgb{63, 0, 0}));
  EXPECT_EQ(p[248], (platform::Rgb{0, 0, 0}));
}

TEST(Machine, ModeSwitchClearsAndResetsPalette) {
  platform::HeadlessHost host;
  platform::Machine machine(host);
  // Display, palette and text are all made dirty first, so a switch that left one of them alone
  // would fail. The text cells are blanked even though the new mode is graphics.
  machine.display[100] = 9;
  machine.palette[3] = {1, 2, 3};
  machine.text.At(3, 4).character = 'A';
  machine.SetMode(platform::VideoMode::Graphics);
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(machine.display[100], 0);
  EXPECT_EQ(machine.palette, platform::DefaultPalette());
  EXPECT_EQ(machine.text.At(3, 4).character, ' ');
}

}  // namespace

namespace {

// A host whose clock the test sets.
class ClockHost : public platform::Host {
 public:
  void Poll(platform::Machine&) override {}
  void WaitFrame(platform::Machine&) override {}
  void Bell() override {}
  // The date stays the same even when a case passes midnight, so the wait's end has to be found
  // from the time of day alone.
  platform::ClockReading Now() override { return {2026, 1, 1, now}; }
  int64_t now = 0;
};

constexpr int64_t Second = 1000000;
constexpr int64_t Day = 24 * 3600 * Second;

TEST(Machine, ATimedWaitEndsAtItsDeadlineAlsoAcrossMidnight) {
  struct Case {
    int64_t start, deadline, later;  // the deadline as the caller may count it
  };
  // In the last two cases the wait starts one second before midnight and ends at 1,000,000 on the
  // clock. The deadline is given once as Day + 1,000,000 and once as 1,000,000, and both must end
  // at the same moment.
  const Case cases[] = {
      {12 * 3600 * Second, 12 * 3600 * Second + 2 * Second, 12 * 3600 * Second + 2 * Second},
      {Day - Second, Day + Second, Second},  // deadline counted past midnight
      {Day - Second, Second, Second},        // deadline wrapped to the new day
  };
  for (const Case& c : cases) {
    ClockHost host;
    platform::Machine machine(host);
    uint8_t flag = 0;
    machine.timedWaitFlag = &flag;
    machine.timedWaitDeadline = c.deadline;
    host.now = c.start;
    // In the third case the clock already stands above the deadline at this poll, and the wait
    // must still go on.
    machine.Poll();
    EXPECT_EQ(flag, 0) << "deadline " << c.deadline;
    host.now = c.later - 1;
    machine.Poll();
    EXPECT_EQ(flag, 0) << "deadline " << c.deadline;
    host.now = c.later;
    machine.Poll();
    EXPECT_EQ(flag, 0x80) << "deadline " << c.deadline;
    // The machine lets go of the flag once the wait is over, so later polls have no pointer to the
    // caller's variable.
    EXPECT_EQ(machine.timedWaitFlag, nullptr);
  }
}

}  // namespace
