#include "text/keys.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/headless/headless_host.h"

namespace {

struct KeyCase {
  const char* what;
  std::function<void(platform::HeadlessHost&)> script;
  int16_t code;
};

TEST(ReadKey, GivesTheCharacterOrMinusTheScanCodeOrZero) {
  const KeyCase cases[] = {
      {"none", [](auto&) {}, 0},
      {"letter", [](auto& h) { h.Key('n'); }, 'n'},
      {"capital", [](auto& h) { h.Key('Q'); }, 'Q'},
      {"Enter", [](auto& h) { h.Enter(); }, 13},
      {"Escape", [](auto& h) { h.Escape(); }, 27},
      {"blank", [](auto& h) { h.Key(' '); }, 32},
      {"a code above 127", [](auto& h) { h.Key('\xE9'); }, 0xE9},
      {"F1", [](auto& h) { h.ExtendedKey(platform::scan::F1); }, -59},
      {"up", [](auto& h) { h.ExtendedKey(platform::scan::Up); }, -72},
      {"down", [](auto& h) { h.ExtendedKey(platform::scan::Down); }, -80},
      {"a shift key queues nothing", [](auto& h) { h.ShiftDown(); }, 0},
  };
  for (const auto& c : cases) {
    platform::HeadlessHost host;
    platform::Machine machine(host);
    c.script(host);
    EXPECT_EQ(text::ReadKey(machine), c.code) << c.what;
  }
}

TEST(ReadKey, TakesTheKeyOutOfTheBuffer) {
  platform::HeadlessHost host;
  platform::Machine machine(host);
  machine.keyboard.KeyDown('a', 0x1E);
  machine.keyboard.KeyDown(0, platform::scan::F1);
  EXPECT_EQ(text::ReadKey(machine), 'a');
  EXPECT_EQ(text::ReadKey(machine), -59);
  EXPECT_EQ(text::ReadKey(machine), 0);
  EXPECT_TRUE(machine.keyboard.Empty());
}

TEST(KeyboardFlags, ShowsAHeldShiftKeyInTheLowBits) {
  platform::HeadlessHost host;
  platform::Machine machine(host);
  EXPECT_EQ(text::KeyboardFlags(machine) & 3, 0);
  host.ShiftDown();
  EXPECT_EQ(text::KeyboardFlags(machine) & 3, platform::shift::LeftShift);
  machine.keyboard.ModifierDown(platform::shift::RightShift, platform::scan::RightShift);
  EXPECT_EQ(text::KeyboardFlags(machine) & 3, 3);
  host.ShiftUp();
  EXPECT_EQ(text::KeyboardFlags(machine) & 3, platform::shift::RightShift);
}

}  // namespace
