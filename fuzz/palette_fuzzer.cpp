// Palette files of any content: every colour register stays 6 bits.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The session first: its start-up reads the built palette, not the input.
  auto s = fuzzsupport::FreshSession();
  const auto folder = fuzzsupport::WorkFolder();
  fuzzsupport::WriteFile(folder / "MAIN.PAL", data, size);
  (void)editor::LoadPalette(s->editor);
  std::filesystem::remove(folder / "MAIN.PAL");
  for (const auto& c : s->machine.palette)
    if (c.r > 63 || c.g > 63 || c.b > 63) std::abort();
  return 0;
}
