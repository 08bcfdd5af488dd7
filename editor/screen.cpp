// The whole editor screen, drawn from the state, and the way back to it
// from the text screen.
#include <string>

#include "editor/editor.h"
#include "platform/console.h"
#include "services/drawing.h"
#include "services/mouse.h"
#include "services/palette.h"
#include "text/font.h"
#include "text/panel.h"

namespace editor {

namespace {

constexpr int16_t GridLineColour = 7;
constexpr int16_t SelectedColour = 15;
constexpr int16_t LabelColour = 14;
constexpr int16_t SelectorTop = 189;

void DrawGrid(Editor& editor) {
  auto& screen = editor.machine.display;
  const EditorState& state = editor.state;
  // Each outline is drawn right after its own picture, so the next pictures
  // cover the shared lines until their own outlines put them back: the
  // finished grid shows every line, and every picture loses its top row and
  // left column to them. The old program drew it this way; we keep it.
  for (int row = FirstRow; row <= LastRow; ++row) {
    for (int column = FirstColumn; column <= LastColumn; ++column) {
      CellPoint origin = CellOrigin(column, row);
      int16_t block = state.field.At(column, row);
      if (IsBlock(block))
        services::PutImage(screen, origin.x, origin.y, services::ConstImage(state.blockImages.Picture(block)));
      platform::DrawBoxOutline(editor.machine, origin.x, origin.y, origin.x + 10, origin.y + 10, GridLineColour);
    }
  }
}

void DrawLabel(Editor& editor, const std::string& label) {
  int16_t x = 210;
  text::DrawString(editor.machine.display, editor.font, label, x, 0, LabelColour);
}

}  // namespace

void OutlineBlockSelector(Editor& editor, int16_t block, int16_t colour) {
  platform::DrawBoxOutline(editor.machine, 10 * block, SelectorTop, 10 * block + 10, 199, colour);
}

void OutlineCreatureSelector(Editor& editor, int16_t type, int16_t colour) {
  platform::DrawBoxOutline(editor.machine, 10 * type - 10, SelectorTop, 10 * type, 199, colour);
}

void RedrawScreen(Editor& editor) {
  platform::Machine& machine = editor.machine;
  EditorState& state = editor.state;
  auto& screen = machine.display;

  services::MouseHide(machine);
  services::WaitVerticalRetrace(machine);
  services::FillRect(screen, 0, 0, 320, 200, 0);
  DrawGrid(editor);

  if (state.placingCreatures != 0) {
    for (int16_t type = 1; type <= CreatureTypes; ++type) {
      services::PutImage(screen, static_cast<int16_t>(10 * type - 10), SelectorTop,
                         services::ConstImage(state.creatureImages.Picture(1, type)));
      OutlineCreatureSelector(editor, type, GridLineColour);
    }
    DrawLabel(editor, "PLACING CREATURES");
    // In table order: a later record covers an earlier one on the same cell.
    for (int i = 1; i <= state.creatures.count && i <= MaxCreatures; ++i) {
      const CreatureRecord& record = state.creatures.Record(i);
      if (record.type < 1 || record.type > CreatureTypes) continue;
      CellPoint origin = CellOrigin(record.column, record.row);
      services::PutImageTransparent(screen, origin.x, origin.y,
                                    services::ConstImage(state.creatureImages.Picture(1, record.type)));
    }
    OutlineCreatureSelector(editor, state.currentCreature, SelectedColour);
  } else {
    for (int16_t block = 0; block <= HighestBlock; ++block) {
      services::PutImage(screen, static_cast<int16_t>(10 * block), SelectorTop,
                         services::ConstImage(state.blockImages.Picture(block)));
      OutlineBlockSelector(editor, block, GridLineColour);
    }
    OutlineBlockSelector(editor, state.currentBlock, SelectedColour);
    DrawLabel(editor, "PLACING BLOCKS");
  }

  text::MessageBox(machine, editor.font, 0, 0, "   MENU   ", text::Raised);
  text::MessageBox(machine, editor.font, 67, 0,
                   state.placingCreatures != 0 ? " GO PLACING BLOCKS  " : "GO PLACING CREATURES", text::Raised);
  services::MouseShow(machine);
}

void RestoreEditorScreen(Editor& editor) {
  platform::SetGraphicsMode(editor.machine);
  LoadPalette(editor);
  services::MouseReset(editor.machine);
  services::MouseShow(editor.machine);
  RedrawScreen(editor);
}

}  // namespace editor
