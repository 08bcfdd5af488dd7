#include "editor/painting.h"

#include <algorithm>

#include "editor/screen_layout.h"
#include "services/drawing.h"
#include "services/mouse.h"

namespace editor {

// The piece whose arms point exactly at the border-piece neighbours, by the
// mask up 1, right 2, down 4, left 8. No neighbour, or one only above or
// below, gives the vertical piece; one only left or right the horizontal.
const int16_t BorderShapeTable[16] = {2, 2, 1, 11, 2, 2, 9, 7, 1, 10, 1, 4, 8, 6, 5, 3};

namespace {

constexpr int16_t GridLineColour = 7;

bool BorderAt(const LevelField& field, int column, int row) {
  return InGrid(column, row) && IsBorderPiece(field.At(column, row));
}

int NeighbourMask(const LevelField& field, int column, int row) {
  int mask = 0;
  if (BorderAt(field, column, row - 1)) mask |= 1;
  if (BorderAt(field, column + 1, row)) mask |= 2;
  if (BorderAt(field, column, row + 1)) mask |= 4;
  if (BorderAt(field, column - 1, row)) mask |= 8;
  return mask;
}

void OutlineCell(Editor& editor, CellPoint origin) {
  services::DrawBoxOutline(editor.machine.display, origin.x, origin.y, origin.x + 10, origin.y + 10, GridLineColour);
}

}  // namespace

void JoinBorderLines(Editor& editor, int16_t column, int16_t row) {
  LevelField& field = editor.state.level.field;
  for (int r = std::max<int>(row - 1, FirstRow); r <= std::min<int>(row + 1, LastRow); ++r) {
    for (int c = std::max<int>(column - 1, FirstColumn); c <= std::min<int>(column + 1, LastColumn); ++c) {
      bool besideOrSelf = (c == column) || (r == row);
      if (!besideOrSelf || !IsBorderPiece(field.At(c, r))) continue;
      int16_t shape = BorderShapeTable[NeighbourMask(field, c, r)];
      field.At(c, r) = shape;
      // Not blanked first: the new piece is drawn over the old one.
      CellPoint origin = CellOrigin(c, r);
      services::PutImage(editor.machine.display, origin.x, origin.y,
                         services::ConstImage(editor.state.blockImages.Picture(shape)));
      OutlineCell(editor, origin);
    }
  }
}

void PaintCell(Editor& editor, int16_t column, int16_t row, Joining joining) {
  platform::Machine& machine = editor.machine;
  EditorState& state = editor.state;
  CellPoint origin = CellOrigin(column, row);

  services::MouseHide(machine);
  state.level.field.At(column, row) = state.currentBlock;
  // The current block stays as chosen even when joining re-shapes the
  // painted cell, so that the selector bar, which painting does not redraw,
  // keeps outlining the block that a paint stores.
  if (joining == Joining::On) JoinBorderLines(editor, column, row);
  services::FillRect(machine.display, origin.x, origin.y, 10, 10, 0);
  int16_t block = state.level.field.At(column, row);
  // Block 0 leaves the cell black, where a full redraw shows picture 0.
  if (block > 0 && IsBlock(block))
    services::PutImage(machine.display, origin.x, origin.y, services::ConstImage(state.blockImages.Picture(block)));
  OutlineCell(editor, origin);
  services::MouseShow(machine);
}

}  // namespace editor
