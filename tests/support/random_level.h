// A random level that the editor could hold: every block anywhere, MOMBAK
// in record 1 and 1..15 creatures in the field.
#pragma once

#include <cstdint>
#include <random>

#include "level/level.h"

namespace testsupport {

inline level::Level RandomLevel(std::mt19937& random) {
  level::Level level;
  for (int16_t& cell : level.field.cells()) cell = static_cast<int16_t>(random() % level::BlockCount);
  level.creatures.count = static_cast<int16_t>(1 + random() % level::MaxCreatures);
  for (int i = 1; i <= level.creatures.count; ++i)
    level.creatures.Record(i) = {true, static_cast<int16_t>(i == 1 ? 1 : 2 + random() % 6),
                                 static_cast<int16_t>(2 + random() % 29), static_cast<int16_t>(2 + random() % 17)};
  return level;
}

}  // namespace testsupport
