// The editor's state: the level being edited, what the user is placing,
// and the pictures it is drawn with.
#pragma once

#include <cstdint>

#include "editor/images.h"
#include "level/level.h"

namespace editor {

enum class PlacingMode { Blocks, Creatures };

struct EditorState {
  Level level;
  PlacingMode mode = PlacingMode::Blocks;
  int16_t currentBlock = 1;
  int16_t currentCreature = Mombak;
  BlockImages blockImages;
  CreatureImages creatureImages;
};

}  // namespace editor
