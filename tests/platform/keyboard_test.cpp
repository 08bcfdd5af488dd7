/*
 * Exercises Keyboard alone, without a machine or host. Key and modifier events go in, and their
 * effects are read back in three places: the words queued for Take, the bits of shiftFlags and the
 * last scan code in port. The count in keyDowns goes up with each press, whether or not the press
 * reaches the queue.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace {

using platform::Keyboard;
namespace shift = platform::shift;

TEST(Keyboard, BufferHoldsFifteenKeysInOrderAndDropsTheRest) {
  Keyboard keyboard;
  // One press more than fits, so the last, 'p' with scan code 0x1F, is the one dropped. Words hold
  // the scan code in the high byte: the first is 0x1061.
  for (int i = 0; i < 16; ++i) keyboard.KeyDown(static_cast<uint8_t>('a' + i), static_cast<uint8_t>(0x10 + i));
  EXPECT_EQ(keyboard.Queued(), 15u);
  EXPECT_EQ(keyboard.keyDowns, 16u) << "a dropped key was still pressed";
  for (int i = 0; i < 15; ++i) {
    auto word = keyboard.Take();
    ASSERT_TRUE(word.has_value());
    EXPECT_EQ(*word, (0x10 + i) << 8 | ('a' + i));
  }
  EXPECT_FALSE(keyboard.Take().has_value());
  EXPECT_TRUE(keyboard.Empty());
}

TEST(Keyboard, AnExtendedKeyIsZeroAndItsScanCode) {
  Keyboard keyboard;
  keyboard.KeyDown(0, platform::scan::Up);
  EXPECT_EQ(keyboard.Take(), uint16_t{0x4800});
}

TEST(Keyboard, ShiftKeysSetTheirOwnBitsAndQueueNothing) {
  Keyboard keyboard;
  keyboard.ModifierDown(shift::LeftShift, platform::scan::LeftShift);
  EXPECT_EQ(keyboard.shiftFlags, 0x0002);
  keyboard.ModifierDown(shift::RightShift, platform::scan::RightShift);
  EXPECT_EQ(keyboard.shiftFlags, 0x0003);
  keyboard.ModifierUp(shift::LeftShift, platform::scan::LeftShift);
  EXPECT_EQ(keyboard.shiftFlags, 0x0001);
  keyboard.ModifierDown(shift::Ctrl, 0x1D);
  keyboard.ModifierDown(shift::Alt, 0x38);
  // Right shift (1), Ctrl (4) and Alt (8) make 0x0D. The release in between is not counted in
  // keyDowns.
  EXPECT_EQ(keyboard.shiftFlags, 0x000D);
  EXPECT_TRUE(keyboard.Empty());
  EXPECT_EQ(keyboard.keyDowns, 4u);
}

TEST(Keyboard, PortHoldsTheLastScanCodeWithBit7OnRelease) {
  Keyboard keyboard;
  struct Step {
    void (*act)(Keyboard&);
    uint8_t port;
  };
  // The steps run on one keyboard in this order. A release is the press code with 0x80 added: 0x1E
  // becomes 0x9E.
  const Step steps[] = {
      {[](Keyboard& k) { k.KeyDown('a', 0x1E); }, 0x1E},
      {[](Keyboard& k) { k.KeyUp(0x1E); }, 0x9E},
      {[](Keyboard& k) { k.ModifierDown(shift::LeftShift, 0x2A); }, 0x2A},
      {[](Keyboard& k) { k.ModifierUp(shift::LeftShift, 0x2A); }, 0xAA},
      {[](Keyboard& k) { k.KeyDown(0, platform::scan::F12); }, 0x58},
  };
  for (const Step& s : steps) {
    s.act(keyboard);
    EXPECT_EQ(keyboard.port, s.port);
  }
}

}  // namespace
