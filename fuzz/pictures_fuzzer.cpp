// Picture files of any content: the block pictures come from the input,
// the creature pictures from the built files; then the screen is drawn.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The session first: its start-up reads the built pictures, not the input.
  auto s = fuzzsupport::FreshSession();
  const auto folder = fuzzsupport::WorkFolder();
  const char* name = size > 0 && (data[0] & 1) ? "en7.blk" : "blocks10.blk";
  fuzzsupport::WriteFile(folder / name, data, size);
  s->host.Wait(1000);
  const auto loaded = editor::LoadImages(s->editor);
  std::filesystem::remove(folder / name);
  if (!loaded) return 0;
  try {
    s->editor.state.level.creatures.count = 1;
    s->editor.state.level.creatures.Record(1) = {true, 7, 2, 2};
    for (int16_t mode : {int16_t{0}, int16_t{-1}}) {
      s->editor.state.mode = mode ? editor::PlacingMode::Creatures : editor::PlacingMode::Blocks;
      editor::RedrawScreen(s->editor);
    }
    editor::TestView(s->editor);
  } catch (const platform::ScriptExhausted&) {
  }
  return 0;
}
