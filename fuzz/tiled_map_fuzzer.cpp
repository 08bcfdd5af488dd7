// A Tiled map as the level tool imports it. The first byte picks the
// format (even: TMX, odd: TMJ), the rest is the map. Whatever is read must
// not crash; a map that is taken must be a level the editor can hold, and
// must come back the same through the export.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mbklevel/tiled_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool tmx = data[0] % 2 == 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  services::PosixFileSystem files;
  const auto folder = fuzzsupport::WorkFolder();
  auto map = tmx ? mbklevel::ReadTmx(text, folder, files) : mbklevel::ReadTmj(text, folder, files);
  if (!map) return 0;
  auto read = mbklevel::LevelFromMap(*map);
  if (!read) return 0;
  const level::Level& taken = read->level;
  const level::CreatureTable& table = taken.creatures;
  if (table.count < 1 || table.count > level::MaxCreatures || !level::HasMombak(table)) std::abort();
  for (int16_t cell : taken.field.cells())
    if (!level::IsBlock(cell)) std::abort();
  const mbklevel::TilesetImages images{"b.png", "c.png"};
  auto again = mbklevel::ReadTmx(mbklevel::WriteTmx(taken, images), folder, files);
  if (!again) std::abort();
  auto back = mbklevel::LevelFromMap(*again);
  if (!back || !(back->level == taken) || !back->notes.empty()) std::abort();
  return 0;
}
