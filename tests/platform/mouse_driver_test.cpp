/*
 * Feeds MouseDriver raw samples through Moved and ButtonsChanged and checks what the program gets
 * from Read. Moves without a button collapse into the latest position, while presses, drags and
 * releases are queued and handed out over several reads. Reset and DropUnread empty that queue.
 * Release counts are kept apart from it and are fetched with Releases. Positions are in driver
 * units, which in graphics mode are two to a pixel in x.
 */
#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using platform::MouseDriver;
using platform::MouseReading;

bool Same(const MouseReading& a, const MouseReading& b) { return a.x == b.x && a.y == b.y && a.buttons == b.buttons; }

TEST(MouseDriver, ShowHideCounterIsVisibleOnlyAtZeroAndNeverAboveIt) {
  MouseDriver mouse;
  mouse.Reset(true);
  struct Step {
    char op;  // 'S' show, 'H' hide
    int counter;
  };
  // Reset leaves the counter at -1. Shows beyond 0 are not saved up, so one hide is enough to hide
  // the pointer again, but hides do add up: from -2 it takes two shows.
  const Step steps[] = {{'S', 0},  {'S', 0},  {'H', -1}, {'H', -2}, {'S', -1},
                        {'H', -2}, {'S', -1}, {'S', 0},  {'S', 0},  {'H', -1}};
  for (const Step& s : steps) {
    if (s.op == 'S')
      mouse.Show();
    else
      mouse.Hide();
    EXPECT_EQ(mouse.counter, s.counter);
    EXPECT_EQ(mouse.Visible(), s.counter == 0);
  }
}

TEST(MouseDriver, ResetHidesCentresAndRestoresRangesAndShape) {
  MouseDriver mouse;
  mouse.Show();
  mouse.Show();
  mouse.SetHorizontalRange(100, 200);
  mouse.SetVerticalRange(10, 20);
  mouse.SetPosition(150, 15);
  platform::PointerShape shape;
  shape.hotX = 3;
  shape.cursorMask[0] = 0x8000;
  mouse.SetShape(shape);
  // SetPosition may have left a warp behind; clearing it proves that the one found below comes
  // from Reset.
  mouse.pendingWarp.reset();

  mouse.Reset(true);
  EXPECT_EQ(mouse.counter, -1);
  EXPECT_FALSE(mouse.Visible());
  EXPECT_EQ(mouse.minX, 0);
  EXPECT_EQ(mouse.maxX, 639);
  EXPECT_EQ(mouse.minY, 0);
  EXPECT_EQ(mouse.maxY, 199);
  EXPECT_EQ(mouse.shape.hotX, 0);
  EXPECT_EQ(mouse.shape.cursorMask, platform::PointerShape{}.cursorMask);
  EXPECT_TRUE(Same(mouse.Read(), {320, 100, 0}));
  ASSERT_TRUE(mouse.pendingWarp.has_value());
  EXPECT_EQ(mouse.pendingWarp->x, 320);
  EXPECT_EQ(mouse.pendingWarp->y, 100);
}

TEST(MouseDriver, RangesClampThePointerInEitherOrder) {
  MouseDriver mouse;
  mouse.Reset(true);
  // The bounds are given high end first and must be sorted. The move to (600, 5) is then held to
  // the nearest corner, (200, 20).
  mouse.SetHorizontalRange(200, 50);
  mouse.SetVerticalRange(150, 20);
  EXPECT_EQ(mouse.minX, 50);
  EXPECT_EQ(mouse.maxX, 200);
  EXPECT_EQ(mouse.minY, 20);
  EXPECT_EQ(mouse.maxY, 150);
  mouse.Moved(600, 5);
  EXPECT_TRUE(Same(mouse.Read(), {200, 20, 0}));
}

TEST(MouseDriver, WithoutAButtonOnlyTheLatestPositionIsReported) {
  MouseDriver mouse;
  mouse.Reset(true);
  mouse.Moved(10, 10);
  mouse.Moved(600, 190);
  mouse.Moved(300, 40);
  EXPECT_TRUE(Same(mouse.Read(), {300, 40, 0}));
  // The second read finds nothing queued and repeats the latest position.
  EXPECT_TRUE(Same(mouse.Read(), {300, 40, 0}));
}

// A press at A, a jump to B far away, a release at B: every read walks one
// pixel in x and in y until B, and the release comes after B.
TEST(MouseDriver, ADragIsReportedAlongItsPathOnePixelStepAtATime) {
  struct Case {
    bool graphicsMode;
    int xStep;  // driver units per pixel
  };
  for (const Case& c : {Case{true, 2}, Case{false, 1}}) {
    MouseDriver mouse;
    mouse.Reset(c.graphicsMode);
    // B lies 12 pixels to the right and 7 up: x goes from 100 to 124 in graphics mode and to 112
    // in text mode, y from 50 to 43.
    const MouseReading a{100, 50, 0}, b{static_cast<int16_t>(100 + 12 * c.xStep), 43, 0};
    mouse.Moved(a.x, a.y);
    mouse.ButtonsChanged(1);
    mouse.Moved(b.x, b.y);
    mouse.ButtonsChanged(0);

    MouseReading previous = mouse.Read();
    EXPECT_TRUE(Same(previous, {a.x, a.y, 1})) << "the press is reported where it happened";
    int reads = 0;
    // The 7 steps in y are spread over the 12 reads, so some reads move in x alone. The limit of
    // 100 ends the test if the path never arrives at B.
    while (previous.x != b.x || previous.y != b.y) {
      MouseReading now = mouse.Read();
      ASSERT_EQ(now.buttons, 1) << "the button stays held along the path";
      EXPECT_LE(std::abs(now.x - previous.x), c.xStep);
      EXPECT_LE(std::abs(now.y - previous.y), 1);
      ASSERT_FALSE(Same(now, previous)) << "every read moves on";
      previous = now;
      ASSERT_LE(++reads, 100);
    }
    EXPECT_EQ(reads, 12) << "one read per pixel of the longer axis";
    EXPECT_TRUE(Same(mouse.Read(), {b.x, b.y, 0})) << "the release follows at B";
    EXPECT_TRUE(Same(mouse.Read(), {b.x, b.y, 0}));
  }
}

TEST(MouseDriver, AClickBetweenTwoReadsIsNotLost) {
  MouseDriver mouse;
  mouse.Reset(true);
  mouse.Moved(40, 60);
  mouse.ButtonsChanged(2);
  mouse.ButtonsChanged(0);
  // Press and release happened at one place before any read, so they can be told apart only
  // because each has a reading of its own.
  EXPECT_TRUE(Same(mouse.Read(), {40, 60, 2}));
  EXPECT_TRUE(Same(mouse.Read(), {40, 60, 0}));
}

TEST(MouseDriver, SamplesThatChangeNothingCostNoRead) {
  MouseDriver mouse;
  mouse.Reset(true);
  mouse.Moved(100, 50);
  mouse.ButtonsChanged(1);
  mouse.Moved(100, 50);
  mouse.Moved(100, 50);
  mouse.Moved(102, 50);
  EXPECT_TRUE(Same(mouse.Read(), {100, 50, 1}));
  // 102 is one pixel from 100 in graphics mode, so it takes one read. A read spent on either
  // repeated sample would still give 100 here.
  EXPECT_TRUE(Same(mouse.Read(), {102, 50, 1}));
}

TEST(MouseDriver, ResetDropsThePathNotYetReported) {
  MouseDriver mouse;
  mouse.Reset(true);
  mouse.Moved(0, 0);
  mouse.ButtonsChanged(1);
  mouse.Moved(600, 190);
  mouse.ButtonsChanged(0);
  mouse.Reset(true);
  // Without the reset this read would give the press at (0, 0). The second read shows that nothing
  // of the drag is left behind it.
  EXPECT_TRUE(Same(mouse.Read(), {320, 100, 0}));
  EXPECT_TRUE(Same(mouse.Read(), {320, 100, 0}));
}

TEST(MouseDriver, AfterDropUnreadNoPressOfTheWaitActs) {
  MouseDriver mouse;
  mouse.Reset(true);
  // Two clicks made while the program read no mouse, then the button held
  // down once more as the wait ends.
  mouse.Moved(40, 190);
  mouse.ButtonsChanged(1);
  mouse.ButtonsChanged(0);
  mouse.Moved(200, 60);
  mouse.ButtonsChanged(1);
  mouse.ButtonsChanged(0);
  mouse.Moved(300, 80);
  mouse.ButtonsChanged(1);
  // Both finished clicks vanish, and the button still down is masked until it is let go.
  mouse.DropUnread();
  EXPECT_TRUE(Same(mouse.Read(), {300, 80, 0})) << "the latest position, the held button up";
  // A drag of the held button is a move without a button; its release
  // changes nothing; the next press is seen as any press is.
  mouse.Moved(310, 80);
  EXPECT_TRUE(Same(mouse.Read(), {310, 80, 0}));
  mouse.ButtonsChanged(0);
  EXPECT_TRUE(Same(mouse.Read(), {310, 80, 0}));
  mouse.ButtonsChanged(2);
  EXPECT_TRUE(Same(mouse.Read(), {310, 80, 2}));
  // Now both buttons are down when the unread input is dropped, so both are masked. Letting go of
  // the right one must not unmask the left, which counts again only after its own release.
  mouse.ButtonsChanged(3);
  mouse.DropUnread();
  mouse.ButtonsChanged(1);  // the right button let go, the left still held
  mouse.ButtonsChanged(0);
  mouse.ButtonsChanged(1);
  EXPECT_TRUE(Same(mouse.Read(), {310, 80, 1})) << "a new press once each button was let go";
  // Neither a reset nor a move by the program brings a dropped press back.
  mouse.DropUnread();
  mouse.SetPosition(100, 100);
  EXPECT_EQ(mouse.Read().buttons, 0);
  mouse.Reset(true);
  EXPECT_EQ(mouse.Read().buttons, 0);
}

TEST(MouseDriver, ReleaseCountsRestartAtEachQuery) {
  MouseDriver mouse;
  mouse.Reset(true);
  mouse.Moved(10, 20);
  mouse.ButtonsChanged(1);
  mouse.ButtonsChanged(0);
  mouse.Moved(30, 40);
  mouse.ButtonsChanged(1);
  mouse.ButtonsChanged(0);
  mouse.ButtonsChanged(2);  // the right button, still held

  // The argument is a button number, 0 for left and 1 for right, while buttons is a bit mask in
  // which right is 2. Both left releases are counted without any Read, and the place is that of
  // the latest one.
  platform::ReleaseReading left = mouse.Releases(0);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 30);
  EXPECT_EQ(left.y, 40);
  EXPECT_EQ(left.buttons, 2) << "the buttons held now";
  EXPECT_EQ(mouse.Releases(0).count, 0);
  // A button still held has no release to count; letting it go below gives one.
  EXPECT_EQ(mouse.Releases(1).count, 0);
  mouse.ButtonsChanged(0);
  EXPECT_EQ(mouse.Releases(1).count, 1);
  EXPECT_EQ(mouse.Releases(1).count, 0);
}

}  // namespace
