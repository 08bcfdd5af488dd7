// The whole editor screen, drawn from the state, and the way back to it
// from the text screen.
#include "editor/screen.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "editor/data_files.h"
#include "editor/images.h"
#include "editor/screen_layout.h"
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

// A cell's picture with the grid line on its left: PutImage and then the
// line, in effect. The grid lies wholly on the screen, so the usual 10 x 10
// picture is copied in fixed-size rows, the line pixel written while the
// row is at hand; its top row is left to the horizontal line drawn later.
void PutCellPicture(platform::Framebuffer& screen, CellPoint origin, std::span<const uint8_t> picture) {
  constexpr auto line = static_cast<uint8_t>(GridLineColour);
  uint8_t* to = screen.data() + origin.y * platform::ScreenWidth + origin.x;
  // The size fields are 16-bit little-endian: 10, 0, 10, 0.
  if (picture[0] != 10 || picture[1] != 0 || picture[2] != 10 || picture[3] != 0) {
    services::PutImage(screen, origin.x, origin.y, services::ConstImage(picture));
    for (int row = 0; row < 10; ++row) to[row * platform::ScreenWidth] = line;
    return;
  }
  const uint8_t* from = picture.data() + 4;
  for (int row = 1; row < 10; ++row) {
    std::memcpy(to + row * platform::ScreenWidth, from + row * 10, 10);
    to[row * platform::ScreenWidth] = line;
  }
}

void DrawGrid(Editor& editor) {
  auto& screen = editor.machine.display;
  const EditorState& state = editor.state;
  constexpr auto line = static_cast<uint8_t>(GridLineColour);
  // The old program drew each cell's outline right after its picture, so
  // that the next pictures covered the shared lines until their own
  // outlines put them back. What that leaves is every picture without its
  // top row and left column, under all the grid lines; drawing the
  // pictures first and the lines after them leaves the same pixels, at a
  // fraction of the cost.
  for (int row = FirstRow; row <= LastRow; ++row) {
    for (int column = FirstColumn; column <= LastColumn; ++column) {
      CellPoint origin = CellOrigin(column, row);
      int16_t block = state.level.field.At(column, row);
      if (IsBlock(block)) {
        PutCellPicture(screen, origin, state.blockImages.Picture(block));
      } else {
        for (int y = 0; y < 10; ++y) screen[(origin.y + y) * platform::ScreenWidth + origin.x] = line;
      }
    }
  }
  const CellPoint topLeft = CellOrigin(FirstColumn, FirstRow);
  const CellPoint bottomRight = CellOrigin(LastColumn + 1, LastRow + 1);
  for (int y = topLeft.y; y <= bottomRight.y; ++y) screen[y * platform::ScreenWidth + bottomRight.x] = line;
  for (int y = topLeft.y; y <= bottomRight.y; y += 10)
    std::fill_n(screen.begin() + y * platform::ScreenWidth + topLeft.x, bottomRight.x - topLeft.x + 1, line);
}

void DrawLabel(Editor& editor, const std::string& label) {
  int16_t x = LabelX;
  text::DrawString(editor.machine.display, editor.font, label, x, 0, LabelColour);
}

}  // namespace

void OutlineBlockSelector(Editor& editor, int16_t block, int16_t colour) {
  services::DrawBoxOutline(editor.machine.display, 10 * block, SelectorTop, 10 * block + 10, BlockSelector.bottom,
                           colour);
}

void OutlineCreatureSelector(Editor& editor, int16_t type, int16_t colour) {
  services::DrawBoxOutline(editor.machine.display, 10 * type - 10, SelectorTop, 10 * type, CreatureSelector.bottom,
                           colour);
}

void RedrawScreen(Editor& editor, Retrace retrace) {
  platform::Machine& machine = editor.machine;
  EditorState& state = editor.state;
  auto& screen = machine.display;

  services::MouseHide(machine);
  if (retrace == Retrace::Wait) services::WaitVerticalRetrace(machine);
  services::FillRect(screen, 0, 0, 320, 200, 0);
  DrawGrid(editor);

  if (state.mode == PlacingMode::Creatures) {
    for (int16_t type = 1; type <= CreatureTypes; ++type) {
      services::PutImage(screen, static_cast<int16_t>(10 * type - 10), SelectorTop,
                         services::ConstImage(state.creatureImages.Picture(1, type)));
      OutlineCreatureSelector(editor, type, GridLineColour);
    }
    DrawLabel(editor, "PLACING CREATURES");
    // In table order: a later record covers an earlier one on the same cell.
    for (int i = 1; i <= state.level.creatures.count && i <= MaxCreatures; ++i) {
      const CreatureRecord& record = state.level.creatures.Record(i);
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
  text::MessageBox(machine, editor.font, ModeButton.left, 0,
                   state.mode == PlacingMode::Creatures ? " GO PLACING BLOCKS  " : "GO PLACING CREATURES",
                   text::Raised);
  services::MouseShow(machine);
}

void RestoreEditorScreen(Editor& editor) {
  platform::SetGraphicsMode(editor.machine);
  // A palette file that has become unreadable keeps the colours last read.
  (void)LoadPalette(editor);
  services::MouseReset(editor.machine);
  services::MouseShow(editor.machine);
  RedrawScreen(editor);
}

}  // namespace editor
