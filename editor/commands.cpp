// New, Test, Help and Quit.
#include <string>

#include "editor/editor.h"
#include "platform/console.h"
#include "services/drawing.h"
#include "services/mouse.h"

namespace editor {

namespace {
constexpr int16_t TestBackground = 24;
}  // namespace

void NewField(Editor& editor) {
  services::MouseHide(editor.machine);
  // The creatures stay, now on an empty grid.
  editor.state.field.cells().fill(0);
  RedrawScreen(editor);
  services::MouseShow(editor.machine);
}

void TestView(Editor& editor) {
  platform::Machine& machine = editor.machine;
  const EditorState& state = editor.state;

  services::MouseHide(machine);
  services::FillRect(machine.display, 0, 0, 320, 200, TestBackground);
  for (int row = FirstRow; row <= LastRow; ++row) {
    for (int column = FirstColumn; column <= LastColumn; ++column) {
      int16_t block = state.field.At(column, row);
      if (block <= 0 || !IsBlock(block)) continue;
      CellPoint origin = CellOrigin(column, row);
      services::PutImage(machine.display, origin.x, origin.y, services::ConstImage(state.blockImages.Picture(block)));
    }
  }
  for (int i = 1; i <= state.creatures.count && i <= MaxCreatures; ++i) {
    const CreatureRecord& record = state.creatures.Record(i);
    if (record.type < 1 || record.type > CreatureTypes) continue;
    CellPoint origin = CellOrigin(record.column, record.row);
    services::PutImageTransparent(machine.display, origin.x, origin.y,
                                  services::ConstImage(state.creatureImages.Picture(1, record.type)));
  }

  // A button already held when the view opens (the press that chose TEST
  // in the menu) counts only once it has been released: on a fast machine
  // the old view closed the moment it opened. Any other button that goes
  // down while the view is shown ends it.
  bool firstReading = true;
  int16_t heldSinceOpen = 0;
  bool endedByButton = false;
  for (;;) {
    int16_t x = 0, y = 0, buttons = 0;
    services::MouseGetState(machine, x, y, buttons);
    if (!platform::ReadKeyNoWait(machine).empty()) break;
    if (firstReading) heldSinceOpen = buttons;
    firstReading = false;
    heldSinceOpen = static_cast<int16_t>(heldSinceOpen & buttons);
    if ((buttons & ~heldSinceOpen) != 0) {
      endedByButton = true;
      break;
    }
  }
  services::MouseShow(machine);
  RedrawScreen(editor);
  // The click that ended the view is waited out, so the next pass does not
  // paint a cell under the pointer.
  if (endedByButton) {
    int16_t x = 0, y = 0;
    WaitForButtonRelease(editor, x, y);
  }
}

void ShowHelp(Editor& editor) {
  platform::Machine& machine = editor.machine;
  platform::SetTextMode(machine);
  platform::ViewDocument(machine, platform::FindDataFile(machine, "mbklvls.doc"));
  platform::SetGraphicsMode(machine);
  LoadPalette(editor);
  // The old program redrew before it reset the mouse here, unlike the other
  // returns from the text screen; we keep that order.
  RedrawScreen(editor);
  services::MouseReset(machine);
  services::MouseShow(machine);
}

void QuitEditor(Editor& editor) {
  platform::SetTextMode(editor.machine);
  platform::EndProgram(0);
}

}  // namespace editor
