#include "editor/pointer.h"

#include "services/mouse.h"

namespace editor {

Cell WaitForButtonRelease(Editor& editor, int16_t& x, int16_t& y) {
  int16_t buttons = 0;
  do {
    services::MouseGetState(editor.machine, x, y, buttons);
  } while (buttons != 0);
  return CellAtPoint(x, y);
}

}  // namespace editor
