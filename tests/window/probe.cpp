// The window test's program: the default palette as 16 x 16 swatches in
// the real window, as the first mbkedit showed it. It says on standard
// output what reaches the machine (keys as key words, presses in driver
// coordinates), paints a clicked swatch white, shows the text screen on T,
// rings the bell on shift+B, and ends with status 0 on Q, q or Escape.
#include <cstdio>
#include <exception>

#include "platform/machine.h"
#include "platform/sdl/sdl_host.h"

namespace {

void Fill(platform::Machine& machine, int x0, int y0, int width, int height, uint8_t colour) {
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) machine.display[y * platform::ScreenWidth + x] = colour;
}

// The text screen: "TEXT " in yellow on blue at the top left, the cursor
// under row 3, column 6 (the cells there keep light grey on black).
void ShowTextScreen(platform::Machine& machine) {
  machine.SetMode(platform::VideoMode::Text);
  const char* word = "TEXT ";
  for (int i = 0; word[i] != 0; ++i) machine.text.At(0, i) = platform::TextCell{static_cast<uint8_t>(word[i]), 0x1E};
  machine.text.cursorRow = 2;
  machine.text.cursorColumn = 5;
  std::printf("text\n");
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
      std::printf("press %d %d\n", m.x, m.y);
      int x = m.x / 2, y = m.y;
      if (machine.mode == platform::VideoMode::Graphics && y < 192) Fill(machine, x / 20 * 20, y / 12 * 12, 20, 12, 15);
    }
    buttons = m.buttons;
    if (auto key = machine.keyboard.Take()) {
      std::printf("key %04X\n", static_cast<unsigned>(*key));
      char c = static_cast<char>(*key & 0xFF);
      if (c == 'q' || c == 'Q' || c == 27) return 0;
      if (c == 't') ShowTextScreen(machine);
      if (c == 'B') machine.Bell();
    }
  }
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto host = platform::SdlHost::Create();
  if (!host) {
    std::fprintf(stderr, "mbk_window_probe: needs a display (%s)\n", host.error().message.c_str());
    return 1;
  }
  platform::Machine machine(**host);
  try {
    return Run(machine);
  } catch (const platform::ProgramExit& exit) {
    return exit.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mbk_window_probe: %s\n", e.what());
    return 1;
  }
}
