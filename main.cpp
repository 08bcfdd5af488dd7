// mbkedit: for now the window alone, showing the default palette, until
// the editor's start-up takes its place.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/data_folders.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_host.h"

namespace {

void DrawSwatches(platform::Machine& machine) {
  // 16 x 16 swatches of 20 x 12 pixels: colour c at column c % 16, row c / 16.
  for (int colour = 0; colour < 256; ++colour) {
    int x0 = colour % 16 * 20, y0 = colour / 16 * 12;
    for (int y = y0; y < y0 + 12; ++y)
      for (int x = x0; x < x0 + 20; ++x) machine.display[y * platform::ScreenWidth + x] = static_cast<uint8_t>(colour);
  }
}

int Run(platform::Machine& machine) {
  machine.SetMode(platform::VideoMode::Graphics);
  DrawSwatches(machine);
  machine.mouse.Reset(true);
  machine.mouse.Show();
  for (;;) {
    machine.Poll();
    if (auto key = machine.keyboard.Take()) {
      char c = static_cast<char>(*key & 0xFF);
      if (c == 'q' || c == 'Q' || c == 27) return 0;
    }
  }
}

}  // namespace

int main() {
  std::string error;
  auto host = platform::SdlHost::Create(error);
  if (!host) {
    std::fprintf(stderr, "mbkedit: needs a display (%s)\n", error.c_str());
    return 1;
  }
  platform::Machine machine(*host);
  machine.dataFolders = platform::DataFoldersOfExecutable();
  try {
    return Run(machine);
  } catch (const platform::ProgramExit& exit) {
    return exit.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mbkedit: %s\n", e.what());
    return 1;
  }
}
