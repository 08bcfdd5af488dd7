// The window test's program: the default palette as 16 x 16 swatches in
// the real window, as the first mbkedit showed it. It says on standard
// output what reaches the machine (keys as key words, presses as screen
// pixels), paints a clicked swatch white, and ends with status 0 on Q, q
// or Escape.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/machine.h"
#include "platform/sdl/sdl_host.h"

namespace {

void Fill(platform::Machine& machine, int x0, int y0, int width, int height, uint8_t colour) {
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) machine.display[y * platform::ScreenWidth + x] = colour;
}

int Run(platform::Machine& machine) {
  machine.SetMode(platform::VideoMode::Graphics);
  for (int colour = 0; colour < 256; ++colour)
    Fill(machine, colour % 16 * 20, colour / 16 * 12, 20, 12, static_cast<uint8_t>(colour));
  machine.mouse.Reset(true);
  machine.mouse.Show();
  std::printf("ready\n");
  uint16_t buttons = 0;
  for (;;) {
    machine.Poll();
    platform::MouseReading m = machine.mouse.Read();
    if ((m.buttons & 1) && !(buttons & 1)) {
      int x = m.x / 2, y = m.y;
      std::printf("press %d %d\n", x, y);
      if (y < 192) Fill(machine, x / 20 * 20, y / 12 * 12, 20, 12, 15);
    }
    buttons = m.buttons;
    if (auto key = machine.keyboard.Take()) {
      std::printf("key %04X\n", static_cast<unsigned>(*key));
      char c = static_cast<char>(*key & 0xFF);
      if (c == 'q' || c == 'Q' || c == 27) return 0;
    }
  }
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string error;
  auto host = platform::SdlHost::Create(error);
  if (!host) {
    std::fprintf(stderr, "mbk_window_probe: needs a display (%s)\n", error.c_str());
    return 1;
  }
  platform::Machine machine(*host);
  try {
    return Run(machine);
  } catch (const platform::ProgramExit& exit) {
    return exit.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mbk_window_probe: %s\n", e.what());
    return 1;
  }
}
