// The level and creature files through the load dialog. The input holds
// both files: its first byte tells how much of the rest is the level file.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t levelSize = std::min<size_t>(size - 1, static_cast<size_t>(data[0]) * 4);
  const uint8_t* level = data + 1;
  const uint8_t* creatures = level + levelSize;
  size_t creatureSize = size - 1 - levelSize;

  const auto folder = fuzzsupport::WorkFolder();
  fuzzsupport::WriteFile(folder / "fz.lvl", level, levelSize);
  fuzzsupport::WriteFile(folder / "fz.cre", creatures, creatureSize);

  auto s = fuzzsupport::FreshSession();
  s->host.Text("fz").Enter().Key('y').Key(' ').Key(' ');
  try {
    editor::LoadLevel(s->editor);
  } catch (const platform::ScriptExhausted&) {
  }
  fuzzsupport::RequireInvariants(s->editor.state);
  // Whatever was loaded must draw: creatures are shown in creature mode.
  s->editor.state.mode = editor::PlacingMode::Creatures;
  try {
    editor::RedrawScreen(s->editor);
  } catch (const platform::ScriptExhausted&) {
  }
  return 0;
}
