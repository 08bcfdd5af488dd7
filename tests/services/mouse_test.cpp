/*
 * Checks the mouse services against a driver that counts x from 0 to 639 while the program, in
 * graphics mode, counts pixels from 0 to 319. In that mode x is doubled on the way to the driver
 * and halved on the way back; in text mode it passes unchanged, as y does in both. The tests move
 * the pointer through machine.mouse, in driver units, or through the host, and read it back
 * through the services. Others cover the pointer shapes and a reset without a mouse.
 */
#include "services/mouse.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/headless/headless_host.h"
#include "tests/support/case_names.h"

namespace {

using platform::VideoMode;

class MouseTest : public testing::Test {
 protected:
  MouseTest() {
    machine.SetMode(VideoMode::Graphics);
    services::MouseReset(machine);
  }
  platform::HeadlessHost host;
  platform::Machine machine{host};
};

struct ConversionCase {
  VideoMode mode;
  int driverX, driverY;
  int x, y;
};

const char* ModeName(VideoMode mode) { return mode == VideoMode::Graphics ? "Graphics" : "Text"; }

// GoogleTest finds this by its name and its place in the type's namespace and prints a failing
// case with it; otherwise it would show raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) {
  *os << ModeName(c.mode) << " mode, driver (" << c.driverX << ", " << c.driverY << ") read as (" << c.x << ", " << c.y
      << ")";
}

std::string ConversionCaseName(const testing::TestParamInfo<ConversionCase>& info) {
  const ConversionCase& c = info.param;
  return std::string(ModeName(c.mode)) + "At" + testsupport::NumberName(c.driverX) + "_" +
         testsupport::NumberName(c.driverY);
}

class MouseConversion : public testing::TestWithParam<ConversionCase> {};

// Text mode is set for the reset and the move; then the mode field alone is changed, without
// SetMode. The result can follow the case's mode only if x is converted at the read.
TEST_P(MouseConversion, GetStateConvertsXByTheModeOfTheMoment) {
  const ConversionCase& c = GetParam();
  platform::HeadlessHost host;
  platform::Machine machine(host);
  machine.SetMode(VideoMode::Text);
  services::MouseReset(machine);
  machine.mouse.Moved(static_cast<int16_t>(c.driverX), static_cast<int16_t>(c.driverY));
  // The mode is only looked at when the state is read.
  machine.mode = c.mode;
  int16_t x = -1, y = -1, buttons = -1;
  services::MouseGetState(machine, x, y, buttons);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  EXPECT_EQ(buttons, 0);
}

// The odd values show that halving rounds down: 639 becomes 319 and 1 becomes 0.
INSTANTIATE_TEST_SUITE_P(Table, MouseConversion,
                         testing::Values(ConversionCase{VideoMode::Graphics, 639, 199, 319, 199},
                                         ConversionCase{VideoMode::Graphics, 1, 0, 0, 0},
                                         ConversionCase{VideoMode::Graphics, 320, 100, 160, 100},
                                         ConversionCase{VideoMode::Text, 639, 199, 639, 199},
                                         ConversionCase{VideoMode::Text, 1, 0, 1, 0}),
                         ConversionCaseName);

TEST_F(MouseTest, SetPositionDoublesXForTheDriver) {
  services::MouseSetPosition(machine, 160, 100);
  EXPECT_EQ(machine.mouse.Physical().x, 320);
  EXPECT_EQ(machine.mouse.Physical().y, 100);
  int16_t x = 0, y = 0, buttons = 0;
  services::MouseGetState(machine, x, y, buttons);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 100);

  machine.mode = VideoMode::Text;
  services::MouseSetPosition(machine, 200, 50);
  EXPECT_EQ(machine.mouse.Physical().x, 200);
}

TEST_F(MouseTest, GetStatePollsTheHost) {
  // The move is seen at the first read and the press only at the second, so each read has to poll
  // the host anew. In graphics mode x comes back as 50, so the host's Move counts in pixels,
  // unlike machine.mouse.Moved.
  host.Move(50, 60).Press(1);
  int16_t x = 0, y = 0, buttons = 0;
  services::MouseGetState(machine, x, y, buttons);
  EXPECT_EQ(host.polls, 1u);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  EXPECT_EQ(buttons, 0);
  services::MouseGetState(machine, x, y, buttons);
  EXPECT_EQ(buttons, 1);
}

TEST_F(MouseTest, OneVariableForXAndYEndsUpHoldingX) {
  machine.mouse.Moved(100, 30);
  int16_t both = 0, buttons = 0;
  services::MouseGetState(machine, both, both, buttons);
  // y, 30, is stored first and x, 100 halved to 50, goes over it.
  EXPECT_EQ(both, 50);
}

TEST_F(MouseTest, ResetCentresAndHidesThePointer) {
  services::MouseShow(machine);
  services::MouseSetPosition(machine, 10, 10);
  services::MouseReset(machine);
  EXPECT_FALSE(machine.mouse.Visible());
  int16_t x = 0, y = 0, buttons = 0;
  services::MouseGetState(machine, x, y, buttons);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 100);
}

TEST_F(MouseTest, ShowAndHideFollowTheDriverCounter) {
  // 'S' show, 'H' hide; the pointer is visible only while the counter is 0,
  // and show never raises it above 0.
  struct Step {
    char call;
    bool visible;
  };
  // The counter starts at -1 and runs 0, 0, -1, 0, -1, -2, -1, 0 through these steps. The second
  // show in a row adds nothing, so one hide still hides the pointer, but two hides need two shows.
  const Step steps[] = {{'S', true},  {'S', true},  {'H', false}, {'S', true},
                        {'H', false}, {'H', false}, {'S', false}, {'S', true}};
  EXPECT_FALSE(machine.mouse.Visible());  // after the reset
  for (const Step& s : steps) {
    if (s.call == 'S')
      services::MouseShow(machine);
    else
      services::MouseHide(machine);
    EXPECT_EQ(machine.mouse.Visible(), s.visible) << "counter " << machine.mouse.counter;
  }
}

TEST_F(MouseTest, ReleaseCountsRestartAfterEachQuery) {
  // ButtonsChanged takes the whole button state, bit 0 for left and bit 1 for right, and a release
  // is a bit that goes from 1 to 0. Left is let go at x 100 and again at x 200; the query reports
  // the second place, halved to 100.
  machine.mouse.Moved(100, 40);
  machine.mouse.ButtonsChanged(1);
  machine.mouse.ButtonsChanged(0);
  machine.mouse.Moved(200, 50);
  machine.mouse.ButtonsChanged(1);
  machine.mouse.ButtonsChanged(3);
  machine.mouse.ButtonsChanged(2);  // left let go, right still held

  int16_t status = -1, count = -1, x = -1, y = -1;
  services::MouseLeftReleases(machine, status, count, x, y);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x, 100);  // where the last release happened, in pixels
  EXPECT_EQ(y, 50);
  EXPECT_EQ(status, 2);
  services::MouseLeftReleases(machine, status, count, x, y);
  EXPECT_EQ(count, 0);

  services::MouseRightReleases(machine, status, count, x, y);
  EXPECT_EQ(count, 0);
  machine.mouse.ButtonsChanged(0);
  services::MouseRightReleases(machine, status, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(status, 0);
}

TEST_F(MouseTest, HorizontalRangeIsConvertedVerticalIsNot) {
  services::MouseSetHorizontalRange(machine, 0, 319);
  EXPECT_EQ(machine.mouse.minX, 0);
  EXPECT_EQ(machine.mouse.maxX, 638);
  services::MouseSetVerticalRange(machine, 0, 199);
  EXPECT_EQ(machine.mouse.minY, 0);
  EXPECT_EQ(machine.mouse.maxY, 199);

  services::MouseSetHorizontalRange(machine, 10, 100);
  services::MouseSetVerticalRange(machine, 20, 30);
  // The ranges now stand at 20 to 200 in driver units for x and 20 to 30 for y, so a move to the
  // far corner reads back as 200 halved, 100, and 30.
  machine.mouse.Moved(639, 199);
  int16_t x = 0, y = 0, buttons = 0;
  services::MouseGetState(machine, x, y, buttons);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 30);

  machine.mode = VideoMode::Text;
  services::MouseSetHorizontalRange(machine, 0, 319);
  EXPECT_EQ(machine.mouse.maxX, 319);
}

TEST(PointerShapes, ScreenMaskIsTheComplementOfTheCursorMask) {
  // The complement of a uint16_t is computed as an int: for 0x8001 it is 0xFFFF7FFE, and the cast
  // cuts it back to 0x7FFE for the comparison.
  for (const platform::PointerShape& shape : services::PointerShapes())
    for (int row = 0; row < 16; ++row) EXPECT_EQ(shape.screenMask[row], static_cast<uint16_t>(~shape.cursorMask[row]));
}

TEST(PointerShapes, HotSpotsAndMasks) {
  struct Expected {
    int hotX, hotY;
    std::array<uint16_t, 16> cursor;
  };
  // Rows left out of a list are zero and are compared too: the first shape names 5 rows, so its
  // other 11 must be empty.
  const Expected expected[5] = {
      {0, 0, {0xF000, 0xE000, 0xA000, 0x1000, 0x0800}},
      {7,
       7,
       {0xFFFF, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001,
        0x8001, 0xFFFF}},
      {7,
       7,
       {0x381C, 0x4002, 0x8001, 0x8001, 0x8001, 0x0000, 0x0180, 0x0420, 0x0180, 0x0000, 0x0000, 0x8001, 0x8001, 0x8001,
        0x4002, 0x381C}},
      {4, 4, {0x1F00, 0x2080, 0x4040, 0x8020, 0x8020, 0x8020, 0x4040, 0x2080, 0x1F80, 0x0180, 0x00C0, 0x0060, 0x0070}},
      {4, 4, {0x1F00, 0x2480, 0x4040, 0x8020, 0xC060, 0x8020, 0x4040, 0x2480, 0x1F00}},
  };
  for (int i = 0; i < 5; ++i) {
    const platform::PointerShape& shape = services::PointerShapes()[i];
    EXPECT_EQ(shape.hotX, expected[i].hotX) << "shape " << i + 1;
    EXPECT_EQ(shape.hotY, expected[i].hotY) << "shape " << i + 1;
    EXPECT_EQ(shape.cursorMask, expected[i].cursor) << "shape " << i + 1;
  }
}

TEST_F(MouseTest, CursorShapeOutOfRangeSelectsShapeOne) {
  const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {0, 0}, {6, 0}, {-1, 0}, {32767, 0}};
  for (auto [number, index] : cases) {
    // Without this, a service that ignored a bad number would pass, since shape one could still be
    // selected from before.
    services::MouseSetCursorShape(machine, 2);  // something else first
    services::MouseSetCursorShape(machine, static_cast<int16_t>(number));
    const platform::PointerShape& want = services::PointerShapes()[index];
    EXPECT_EQ(machine.mouse.shape.hotX, want.hotX) << number;
    EXPECT_EQ(machine.mouse.shape.screenMask, want.screenMask) << number;
    EXPECT_EQ(machine.mouse.shape.cursorMask, want.cursorMask) << number;
  }
}

TEST(MouseReset, WithoutAMouseEndsTheProgramOnTheTextScreen) {
  platform::HeadlessHost host(false);
  platform::Machine machine(host);
  machine.SetMode(VideoMode::Graphics);
  machine.display[0] = 5;
  try {
    services::MouseReset(machine);
    FAIL() << "MouseReset returned without a mouse";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(machine.mode, VideoMode::Text);
  const std::string message = "ERROR: Mouse not installed.";
  // The message has 27 characters; the row is filled up with 53 spaces, and the cursor ends at
  // column 27.
  EXPECT_EQ(machine.text.Row(0), message + std::string(80 - message.size(), ' '));
  // No line end: the cursor stays on the row, just after the text.
  EXPECT_EQ(machine.text.cursorRow, 0);
  EXPECT_EQ(machine.text.cursorColumn, static_cast<int>(message.size()));
  for (int row = 1; row < platform::TextRows; ++row) EXPECT_EQ(machine.text.Row(row), std::string(80, ' '));
}

}  // namespace
