/*
 * Tests whether a creature table opens with Mombak.
 */
#include "editor/state.h"

namespace editor {

bool HasMombak(const CreatureTable& creatures) {
  const CreatureRecord& first = creatures.Record(1);
  // Mombak in a later record does not count.
  return creatures.count >= 1 && first.inUse != 0 && first.type == Mombak;
}

}  // namespace editor
