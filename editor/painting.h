// Painting blocks into the grid, and the joining of border lines that a
// held shift key adds to it.
#pragma once

#include <cstdint>

#include "editor/editor.h"

namespace editor {

enum class Joining { Off, On };

// Stores the current block in the cell and draws it; with joining on
// (shift held when the pass read the keyboard), the border pieces there
// and beside it are re-shaped to join up.
void PaintCell(Editor& editor, int16_t column, int16_t row, Joining joining);
void JoinBorderLines(Editor& editor, int16_t column, int16_t row);
// Indexed by the neighbour mask: up 1, right 2, down 4, left 8.
extern const int16_t BorderShapeTable[16];

}  // namespace editor
