#include "level/level.h"

namespace level {

bool HasMombak(const CreatureTable& creatures) {
  const CreatureRecord& first = creatures.Record(1);
  return creatures.count >= 1 && first.inUse && first.type == Mombak;
}

}  // namespace level
