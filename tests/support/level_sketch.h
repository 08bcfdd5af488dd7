// Small hand-made levels for the analysis's tests: a sketch of the
// playable part of the grid as text, every cell outside it a wall.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level/level.h"

namespace testsupport {

// A sketch of the playable part of a level from its top-left cell (column
// 2, row 2); every cell outside it is a wall. '.' empty, 'A'..'K' the
// border pieces 1..11, '#' the crossing 3, 'o' item, 'b' berserk item,
// 'n' and 'N' the blocks without a function, 'j' jewel, 'T' teleporter,
// 'x' deadly cross, 'f' and 'g' the filters.
inline level::Level Sketch(const std::vector<std::string>& rows, const std::vector<level::CreatureRecord>& creatures) {
  level::Level level;
  level.field.cells().fill(2);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      int16_t block = 0;
      if (c >= 'A' && c <= 'K') block = static_cast<int16_t>(c - 'A' + 1);
      const std::string legend = ".#obnNjTxfg";
      const int16_t blocks[] = {0, 3, 12, 13, 14, 15, 16, 17, 18, 19, 20};
      if (const auto at = legend.find(c); at != std::string::npos) block = blocks[at];
      level.field.At(level::FirstColumn + static_cast<int>(x), level::FirstRow + static_cast<int>(y)) = block;
    }
  }
  level.creatures.count = static_cast<int16_t>(creatures.size());
  for (size_t i = 0; i < creatures.size(); ++i) level.creatures.Record(static_cast<int>(i) + 1) = creatures[i];
  return level;
}

// A creature at a sketch's cell.
inline level::CreatureRecord Creature(int16_t type, int x, int y) {
  return {true, type, static_cast<int16_t>(level::FirstColumn + x), static_cast<int16_t>(level::FirstRow + y)};
}

}  // namespace testsupport
