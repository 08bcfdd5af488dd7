#include "editor/pointer.h"

#include "editor/screen.h"
#include "platform/console.h"
#include "services/mouse.h"

namespace editor {

Cell WaitForButtonRelease(Editor& editor, int16_t& x, int16_t& y) {
  int16_t buttons = 0;
  do {
    services::MouseGetState(editor.machine, x, y, buttons);
  } while (buttons != 0);
  return CellAtPoint(x, y);
}

void ShowUntilKeyOrPress(Editor& editor) {
  platform::Machine& machine = editor.machine;
  // A button already held when the view opens (T pressed with a button
  // down) ends it only once it has been let go and pressed again: on a fast
  // machine the old view closed the moment it opened. Any other button that
  // goes down while the view is shown ends it.
  services::PressesSinceOpen opened(machine);
  bool endedByButton = false;
  for (;;) {
    int16_t x = 0, y = 0, buttons = 0;
    services::MouseGetState(machine, x, y, buttons);
    if (platform::ReadKeyNoWait(machine)) break;
    if (opened.NewlyPressed(buttons) != 0) {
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

}  // namespace editor
