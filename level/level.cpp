/*
 * Tests a creature table for MOMBAK in record 1 and fills one from a list.
 */
#include "level/level.h"

#include <algorithm>

namespace level {

bool HasMombak(const CreatureTable& creatures) {
  const CreatureRecord& first = creatures.Record(1);
  return creatures.count >= 1 && first.inUse && first.type == Mombak;
}

void SetCreatures(CreatureTable& table, std::span<const CreatureRecord> records) {
  const size_t count = std::min<size_t>(records.size(), MaxCreatures);
  table.count = static_cast<int16_t>(count);
  // The list counts from 0 and the table from 1.
  for (size_t i = 0; i < count; ++i) table.Record(static_cast<int>(i) + 1) = records[i];
}

}  // namespace level
