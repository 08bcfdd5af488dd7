#include <string>

#include "editor/dialogues.h"
#include "editor/pointer.h"
#include "editor/screen.h"
#include "platform/console.h"
#include "services/drawing.h"
#include "services/mouse.h"
#include "text/panel.h"

namespace editor {
namespace {

// The two blanks that start each first line leave room for the picture.
const char* BlockText(int16_t block) {
  if (block == 0)
    return "  THIS BLOCK IS EMPTY. IF YOU DRAW WITH`  THIS ONE, THE BACKGROUND OF THE GAME`  CAN BE SEEN.";
  if (IsBorderPiece(block)) return "  THIS IS A BORDER LINE. CREATURES CAN'T GO` THROUGH IT.";
  switch (block) {
    case 12:
      return "  THIS IS A THINGY YOU'VE GOT TO PICK UP.";
    case 13:
      return "  THIS ONE MAKES MOMBAK GO BERSERK FOR A`  SHORT TIME. ENEMIES CAN BE EATEN.";
    case 14:
    case 15:
      return "  THIS HASN'T GOT A FUNCTION YET";
    case 16:
      return "  JEWEL; THINGY YOU'VE GOT TO PICK UP.`  EXTRA POINTS FOR THIS ONE.";
    case 17:
      return "  TELEPORTER .TELEPORTS EVERY CREATURE TO`  ANOTHER TELEPORTER.";
    case 18:
      return "  DEADLY CROSS. SLOWLY FLICKERS. DON'T STEP`  ON THIS ONE IF IT LIGHTS UP.";
    default:
      return "  MOMBAK CAN GO THROUGH THIS FILTER, BUT`  ENEMIES CAN'T";
  }
}

}  // namespace

void ShowBlockInfo(Editor& editor, int16_t block) {
  // The selector bar only offers 0..20; no other number has a picture.
  if (!IsBlock(block)) return;
  platform::Machine& machine = editor.machine;
  const std::string text = std::string(BlockText(block)) + "``<PRESS LEFT MOUSE BUTTON OR KEY TO CONTINUE>";
  services::MouseHide(machine);
  text::MessageBox(machine, editor.font, 30, 60, text, 0);
  services::PutImage(machine.display, 32, 62, services::ConstImage(editor.state.blockImages.Picture(block)));
  services::MouseShow(machine);

  // The right button that opened the box may still be held, and counts for
  // nothing: only a key or the left button, pressed while the box is shown
  // and alone, closes it. The key does nothing else.
  services::PressesSinceOpen opened(machine);
  int16_t x = 0, y = 0, buttons = 0;
  for (;;) {
    services::MouseGetState(machine, x, y, buttons);
    if (platform::ReadKeyNoWait(machine)) break;
    const int16_t pressed = opened.NewlyPressed(buttons);
    if (buttons == services::button::Left && (pressed & services::button::Left) != 0) break;
  }
  RedrawScreen(editor);
  // The old program returned with the closing click still held, and the
  // next pass painted a cell under where the box had been.
  if (buttons != 0) WaitForButtonRelease(editor, x, y);
}

}  // namespace editor
