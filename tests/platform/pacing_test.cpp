/*
 * Tests the timing rules a host uses to decide when to draw, when to sleep and when to look for
 * changes. Times are plain microsecond numbers passed in by the tests, so no test waits for real
 * time. ShownFrames remembers what was last presented and when; Settling remembers the last input
 * and counts polls since. Both keep state between calls, so the order of calls within a test
 * matters.
 */
#include "platform/pacing.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/headless/headless_host.h"

namespace {

using platform::Machine;

TEST(Pacing, EveryMomentFallsInTheFrameThatStartsAtOrBeforeIt) {
  EXPECT_EQ(platform::FrameStart(0), 0);
  EXPECT_EQ(platform::FrameStart(1), 16667);  // 1/60 s, rounded up to the whole microsecond
  EXPECT_EQ(platform::FrameStart(60), 1000000);
  // Two seconds are 120 frames. Steps of 997 sample each about 16 times at shifting offsets, so
  // moments close to both ends of a frame are met.
  for (int64_t t = 0; t < 2 * 1000000; t += 997) {
    const int64_t frame = platform::FrameOf(t);
    EXPECT_LE(platform::FrameStart(frame), t) << t;
    EXPECT_GT(platform::FrameStart(frame + 1), t) << t;
  }
}

TEST(Pacing, AnIdleHostWakesForTheBlinkAndTheTimedWait) {
  platform::HeadlessHost host;
  Machine machine(host);
  machine.SetMode(platform::VideoMode::Graphics);
  // A millisecond before a cursor phase ends, so the next blink comes sooner than the longest
  // block would.
  const int64_t now = 4 * platform::CursorPhaseLength - 1000;
  EXPECT_EQ(platform::WakeTime(machine, now), now + platform::LongestBlock) << "nothing due: the longest block";

  machine.SetMode(platform::VideoMode::Text);
  machine.text.cursorVisible = true;
  EXPECT_EQ(platform::WakeTime(machine, now), 4 * platform::CursorPhaseLength) << "the next blink";
  machine.text.cursorVisible = false;
  EXPECT_EQ(platform::WakeTime(machine, now), now + platform::LongestBlock) << "a hidden cursor does not blink";

  uint8_t flag = 0;
  machine.timedWaitFlag = &flag;
  // The deadline is on the host's time of day while now is a separate count, so the time left,
  // 5000, is what WakeTime has to carry over.
  machine.timedWaitDeadline = host.Now().microsecondsSinceMidnight + 5000;
  EXPECT_EQ(platform::WakeTime(machine, now), now + 5000) << "the end of the timed wait";
  // A wake time is not set in the past: the result is now, not now - 5000.
  machine.timedWaitDeadline = host.Now().microsecondsSinceMidnight - 5000;
  EXPECT_EQ(platform::WakeTime(machine, now), now) << "a deadline already passed wakes at once";
}

TEST(Pacing, LocalTimeKeepsTheFractionOfTheSecond) {
  // A moment after 1970 and one just before it: the fraction is always
  // 0..999,999 of the second the moment falls in.
  for (const int64_t micros : {int64_t{1766300000123456}, int64_t{-1}}) {
    // Division cuts toward zero and would put -1 in second 0. It belongs to second -1, at fraction
    // 999,999.
    const int64_t seconds = micros >= 0 ? micros / 1000000 : -1;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // The expected date and time come from the same local time zone, so the test holds wherever it
    // runs.
    localtime_r(&t, &local);
    const platform::ClockReading r = platform::LocalTime(micros);
    EXPECT_EQ(r.year, local.tm_year + 1900) << micros;
    EXPECT_EQ(r.month, local.tm_mon + 1) << micros;
    EXPECT_EQ(r.day, local.tm_mday) << micros;
    const int64_t secondOfDay = (local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec;
    EXPECT_EQ(r.microsecondsSinceMidnight, secondOfDay * 1000000 + (micros >= 0 ? 123456 : 999999)) << micros;
  }
}

TEST(Pacing, ShownFramesPresentOnlyWhatChanged) {
  platform::HeadlessHost host;
  Machine machine(host);
  machine.SetMode(platform::VideoMode::Graphics);
  platform::ShownFrames frames;
  int presents = 0;
  const auto present = [&](bool) { ++presents; };

  EXPECT_TRUE(frames.PresentIfChanged(machine, 0, present)) << "the first frame is a change";
  EXPECT_FALSE(frames.PresentIfChanged(machine, 20000, present));
  EXPECT_EQ(presents, 1) << "an unchanged screen is not presented again";

  // Asks for a redraw of an unchanged screen. The callback runs, but the result stays false,
  // because it tells whether the program changed something, not whether a frame was drawn.
  frames.MustPresent();
  EXPECT_FALSE(frames.PresentIfChanged(machine, 40000, present)) << "drawn again, but the program changed nothing";
  EXPECT_EQ(presents, 2);

  machine.display[100] = 7;
  // The next frame is due one period after the last present, which was at 40000.
  EXPECT_FALSE(frames.FrameDue(40000 + platform::FramePeriod - 1));
  EXPECT_TRUE(frames.FrameDue(40000 + platform::FramePeriod));
  EXPECT_TRUE(frames.PresentIfChanged(machine, 60000, present));
  EXPECT_EQ(presents, 3);

  // The text cursor's blink is presented, and is no change of the program's.
  machine.SetMode(platform::VideoMode::Text);
  machine.text.cursorVisible = true;
  bool shownOn = false;
  // Time starts again at 0, in the phase where the cursor is shown. The mode switch and the cursor
  // are the program's own changes, so the result is true.
  EXPECT_TRUE(frames.PresentIfChanged(machine, 0, [&](bool on) { shownOn = on; }));
  EXPECT_TRUE(shownOn);
  EXPECT_FALSE(frames.PresentIfChanged(machine, platform::CursorPhaseLength, [&](bool on) { shownOn = on; }));
  EXPECT_FALSE(shownOn) << "the blink turned the cursor off";
  // Still the same cursor phase, so nothing is presented. The two callbacks above do not count,
  // which leaves presents at 3.
  EXPECT_FALSE(frames.PresentIfChanged(machine, platform::CursorPhaseLength + 1, present));
  EXPECT_EQ(presents, 3);
}

TEST(Pacing, AHostBlocksOnceTheProgramHasSettled) {
  using platform::SettlePolls;
  using platform::SettleTime;
  platform::Settling settling;
  settling.Activity(10000);
  // The time is long past, but the first SettlePolls - 1 polls are refused; the next one is
  // enough.
  for (int i = 1; i < SettlePolls; ++i)
    EXPECT_FALSE(settling.Settled(10000 + SettleTime * 10)) << "a program stopped between polls is not waiting";
  EXPECT_TRUE(settling.Settled(10000 + SettleTime * 10));

  settling.Activity(20000);
  // The other way round: ten times the polls needed, but one microsecond short of the time.
  for (int i = 0; i < SettlePolls * 10; ++i)
    EXPECT_FALSE(settling.Settled(20000 + SettleTime - 1)) << "polls alone, too soon after an input";
  EXPECT_TRUE(settling.Settled(20000 + SettleTime)) << "the time has passed and the polls were many";
}

TEST(Pacing, APointerMovedAloneAsksForAFewPollsAndNeverShortensAnInput) {
  using platform::MoveSettlePolls;
  using platform::SettlePolls;
  using platform::SettleTime;
  platform::Settling settling;
  settling.Activity(0);
  // Settles the program first, so that the wait seen below is due to the pointer move alone.
  for (int i = 0; i < SettlePolls; ++i) settling.Settled(SettleTime);
  ASSERT_TRUE(settling.Settled(SettleTime));

  settling.PointerMoved();
  for (int i = 1; i < MoveSettlePolls; ++i)
    EXPECT_FALSE(settling.Settled(SettleTime + 1)) << "poll " << i << " after the move";
  EXPECT_TRUE(settling.Settled(SettleTime + 1)) << "no time to wait after a move alone";

  // A move in the middle of an input's answer: the input's time and polls
  // still hold.
  settling.Activity(50000);
  // If the move replaced the input's rule with its own shorter one, the loop below would settle
  // after MoveSettlePolls polls.
  settling.PointerMoved();
  for (int i = 0; i < SettlePolls * 2; ++i) EXPECT_FALSE(settling.Settled(50000 + SettleTime - 1));
  EXPECT_TRUE(settling.Settled(50000 + SettleTime));
}

TEST(Pacing, APresentIsOwedOnlyForWhatTheWindowDoesNotShow) {
  platform::HeadlessHost host;
  Machine machine(host);
  machine.SetMode(platform::VideoMode::Graphics);
  platform::ShownFrames frames;
  const auto present = [](bool) {};
  const int64_t owedNever = platform::ShownFrames::NoPresentOwed;
  // With no present before it, the first frame has no period to wait for.
  EXPECT_LE(frames.PresentOwedAt(machine, 0), 0) << "the first frame is owed at once";
  frames.PresentIfChanged(machine, 50000, present);
  EXPECT_EQ(frames.PresentOwedAt(machine, 51000), owedNever);

  machine.display[500] = 3;
  // The period runs from the present at 50000, not from the moment the change is noticed at 51000.
  EXPECT_EQ(frames.PresentOwedAt(machine, 51000), 50000 + platform::FramePeriod) << "a change waits for its frame";
  frames.PresentIfChanged(machine, 70000, present);
  EXPECT_EQ(frames.PresentOwedAt(machine, 71000), owedNever);

  frames.MustPresent();
  EXPECT_EQ(frames.PresentOwedAt(machine, 71000), 70000 + platform::FramePeriod) << "a window to draw again";
  frames.PresentIfChanged(machine, 90000, present);

  machine.SetMode(platform::VideoMode::Text);
  machine.text.cursorVisible = true;
  frames.PresentIfChanged(machine, 0, present);
  EXPECT_EQ(frames.PresentOwedAt(machine, 1000), owedNever);
  // Here too the period runs from the last present, at 0, and not from the blink.
  EXPECT_EQ(frames.PresentOwedAt(machine, platform::CursorPhaseLength), platform::FramePeriod) << "the blink";
}

TEST(Pacing, ChangesAreLookedForOnceAMillisecond) {
  platform::ShownFrames frames;
  EXPECT_TRUE(frames.CheckDue(5000));
  // The true answer at 5000 began a new interval, so asking CheckDue changes its state.
  EXPECT_FALSE(frames.CheckDue(5000 + platform::EventInterval - 1));
  EXPECT_TRUE(frames.CheckDue(5000 + platform::EventInterval));
  // Cancels what is left of the interval that the check before it began.
  frames.CheckAtNextPoll();
  EXPECT_TRUE(frames.CheckDue(6001)) << "the poll after a frame wait looks at once";
}

}  // namespace
