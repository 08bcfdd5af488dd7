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
