// Placing and removing creatures, within the two limits of the table: at
// most fifteen creatures, and at most one MOMBAK, always in record 1.
#pragma once

#include <cstdint>

#include "editor/editor.h"

namespace editor {

enum class RemovalOutcome { NoneFound, RemovedLast, RemovedOther };
// Refused: a full table or a second MOMBAK, told in a box that waited for a
// key.
enum class PlacementOutcome { Placed, Refused };
PlacementOutcome PlaceCreature(Editor& editor, int16_t column, int16_t row);
RemovalOutcome RemoveCreatureAt(Editor& editor, int16_t column, int16_t row);

}  // namespace editor
