// Font files of any content: refused or loaded, never past the glyph table.
#include "fuzz/fuzz_support.h"
#include "text/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::WriteFile(fuzzsupport::WorkFolder() / "fz.FNT", data, size);
  platform::HeadlessHost host;
  platform::Machine machine(host);
  machine.workFolder = fuzzsupport::WorkFolder();
  text::Font font;
  services::PosixFileSystem files;
  auto result = text::LoadFont(machine, files, font, "fz");
  if (result) {
    if (font.glyphWidth < 1 || font.glyphWidth > 8 || font.glyphHeight < 1 || font.glyphHeight > 16) std::abort();
    machine.SetMode(platform::VideoMode::Graphics);
    int16_t x = 300;
    text::DrawString(machine.display, font, "ABC\x10\xdb", x, 195, 15);
    text::DrawText(machine.display, font, "A`B", 310, 190, 15);
  } else if (font.glyphWidth != 0 || font.glyphHeight != 0) {
    std::abort();  // a refused file must leave the font as it was
  }
  return 0;
}
