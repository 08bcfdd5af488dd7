// What must hold of the editor's state after every step, whatever the input:
// every cell a block with a picture, a creature table without gaps, and
// MOMBAK, when there is one, first. Returns an empty string when all hold.
#pragma once

#include <string>

#include "editor/state.h"

namespace testsupport {

inline std::string CheckInvariants(const editor::EditorState& s) {
  for (int r = level::FirstRow; r <= level::LastRow; ++r)
    for (int c = level::FirstColumn; c <= level::LastColumn; ++c)
      if (!level::IsBlock(s.level.field.At(c, r)))
        return "cell (" + std::to_string(c) + ", " + std::to_string(r) + ") holds " +
               std::to_string(s.level.field.At(c, r));
  const auto& t = s.level.creatures;
  if (t.count < 0 || t.count > level::MaxCreatures) return "creature count " + std::to_string(t.count);
  for (int i = 1; i <= t.count; ++i) {
    const auto& rec = t.Record(i);
    std::string at = "record " + std::to_string(i) + ": ";
    if (!rec.inUse) return at + "not in use";
    if (rec.type < 1 || rec.type > level::CreatureTypes) return at + "type " + std::to_string(rec.type);
    if (!level::InGrid(rec.column, rec.row))
      return at + "cell (" + std::to_string(rec.column) + ", " + std::to_string(rec.row) + ")";
    if (rec.type == level::Mombak && i != 1) return at + "a MOMBAK outside record 1";
  }
  if (!level::IsBlock(s.currentBlock)) return "current block " + std::to_string(s.currentBlock);
  if (s.currentCreature < 1 || s.currentCreature > level::CreatureTypes)
    return "current creature " + std::to_string(s.currentCreature);
  return {};
}

}  // namespace testsupport
