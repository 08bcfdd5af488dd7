/*
 * Checks that text::KeyboardFlags follows the shift keys as they go down and up.
 */
#include "text/keys.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_host.h"

namespace {

TEST(KeyboardFlags, ShowsAHeldShiftKeyInTheLowBits) {
  platform::HeadlessHost host;
  platform::Machine machine(host);
  EXPECT_EQ(text::KeyboardFlags(machine) & 3, 0);
  host.ShiftDown();
  EXPECT_EQ(text::KeyboardFlags(machine) & 3, platform::shift::LeftShift);
  machine.keyboard.ModifierDown(platform::shift::RightShift, platform::scan::RightShift);
  EXPECT_EQ(text::KeyboardFlags(machine) & 3, 3);
  // Releasing the left key must clear its own bit and leave the right one set.
  host.ShiftUp();
  EXPECT_EQ(text::KeyboardFlags(machine) & 3, platform::shift::RightShift);
}

}  // namespace
