// One pass of the event loop: the mouse once, acted on by the region under
// the pointer and the placing mode, then one key without waiting.
#include "editor/event_loop.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/commands.h"
#include "editor/creatures.h"
#include "editor/dialogues.h"
#include "editor/painting.h"
#include "editor/pointer.h"
#include "editor/screen.h"
#include "editor/screen_layout.h"
#include "editor/undo.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "services/drawing.h"
#include "services/mouse.h"
#include "text/keys.h"
#include "text/popup_menu.h"

namespace editor {

namespace {

// The whole mask is compared: both buttons together are neither.
constexpr int16_t LeftButton = services::button::Left;
constexpr int16_t RightButton = services::button::Right;
constexpr uint16_t ShiftKeys = platform::shift::RightShift | platform::shift::LeftShift;

// Room for the 101 x 71 area under the menu (7,175 bytes) and then some,
// as the old program reserved.
constexpr size_t MenuSaveBytes = 8002;

void PutMenuAreaBack(Editor& editor, const std::vector<uint8_t>& saved) {
  services::MouseHide(editor.machine);
  services::PutImage(editor.machine.display, 0, 10, services::ConstImage(saved));
  services::MouseShow(editor.machine);
}

void RunMenu(Editor& editor) {
  std::vector<uint8_t> saved(MenuSaveBytes, 0);
  services::MouseHide(editor.machine);
  services::GetImage(editor.machine.display, 0, 10, 100, 80, services::Image(saved));
  services::MouseShow(editor.machine);

  const int item = text::PopupMenu(editor.machine, editor.font, 0, 10, MenuText());
  // The press that chose the item, or left the menu, is still held: it is
  // waited out here, or the next pass would paint a cell under the menu.
  int16_t x = 0, y = 0;
  WaitForButtonRelease(editor, x, y);

  const std::optional<Command> command = CommandForMenuItem(item);
  if (!command) return PutMenuAreaBack(editor, saved);
  for (const CommandEntry& entry : Commands())
    if (entry.command == *command && entry.area == MenuArea::PutBack) PutMenuAreaBack(editor, saved);
  RunCommand(editor, *command);
}

void SelectBlock(Editor& editor, int16_t block) {
  OutlineBlockSelector(editor, editor.state.currentBlock, 7);
  editor.state.currentBlock = block;
  OutlineBlockSelector(editor, editor.state.currentBlock, 15);
}

void SelectCreature(Editor& editor, int16_t type) {
  OutlineCreatureSelector(editor, editor.state.currentCreature, 7);
  editor.state.currentCreature = type;
  OutlineCreatureSelector(editor, editor.state.currentCreature, 15);
}

enum class PassGoesOn { No, Yes };

// Shift is read once, before the cell is painted, so that painting never
// polls (a poll may end the program) half way through a cell.
Joining ShiftJoining(Editor& editor) {
  return (text::KeyboardFlags(editor.machine) & ShiftKeys) != 0 ? Joining::On : Joining::Off;
}

void BlockModeMouse(Editor& editor, int16_t x, int16_t y, int16_t buttons) {
  const Cell cell = CellAtPoint(x, y);
  if (InGrid(cell.column, cell.row)) {
    // No wait for the release: a held button paints a trail, one cell a pass.
    if (buttons == LeftButton) PaintCell(editor, cell.column, cell.row, ShiftJoining(editor));
    if (buttons == RightButton) SelectBlock(editor, editor.state.level.field.At(cell.column, cell.row));
  }
  if (BlockSelector.Contains(x, y)) {
    if (buttons == LeftButton) {
      services::MouseHide(editor.machine);
      SelectBlock(editor, BlockInSelector(x));
      services::MouseShow(editor.machine);
    } else if (buttons == RightButton) {
      ShowBlockInfo(editor, BlockInSelector(x));
    }
  }
}

PassGoesOn CreatureModeMouse(Editor& editor, int16_t& x, int16_t& y, int16_t buttons) {
  const Cell cell = CellAtPoint(x, y);
  if (InGrid(cell.column, cell.row)) {
    if (buttons == LeftButton) {
      // A refusal waited for a key, and the pointer may have gone anywhere
      // meanwhile: the press that was refused does nothing more (the old
      // program took it for a click on the selector bar if the pointer
      // ended there).
      if (PlaceCreature(editor, cell.column, cell.row) == PlacementOutcome::Refused) {
        WaitForButtonRelease(editor, x, y);
        return PassGoesOn::No;
      }
    } else if (buttons == RightButton) {
      RemovalOutcome outcome = RemoveCreatureAt(editor, cell.column, cell.row);
      if (outcome == RemovalOutcome::NoneFound) return PassGoesOn::No;
      if (outcome == RemovalOutcome::RemovedLast) {
        WaitForButtonRelease(editor, x, y);
        return PassGoesOn::No;
      }
    }
    // One click places at most one creature and removes at most one. The
    // mask of the pass stays as read; only the position moves on. With no
    // button held the old program waited too, which returned at once unless
    // a press came in just then, and that press was lost; we skip it.
    if (buttons != 0) WaitForButtonRelease(editor, x, y);
  }
  if (CreatureSelector.Contains(x, y) && buttons == LeftButton) {
    services::MouseHide(editor.machine);
    SelectCreature(editor, CreatureInSelector(x));
    services::MouseShow(editor.machine);
  }
  return PassGoesOn::Yes;
}

// The mouse half of a pass: the mask it read, and whether the pass goes on
// to the keyboard.
struct MouseHalf {
  int16_t buttons;
  PassGoesOn goesOn;
};

// Around a poll of the main screen's pass: the screen does nothing with a
// pointer that moves with no button held, so a move alone need not wake
// the program there (the pop-up menu, whose marker follows the pointer,
// polls outside this).
class MotionIgnored {
 public:
  explicit MotionIgnored(platform::Machine& machine) : mouse_(machine.mouse) { mouse_.motionIgnored = true; }
  ~MotionIgnored() { mouse_.motionIgnored = false; }
  MotionIgnored(const MotionIgnored&) = delete;
  MotionIgnored& operator=(const MotionIgnored&) = delete;

 private:
  platform::MouseDriver& mouse_;
};

MouseHalf RunMouseHalf(Editor& editor) {
  int16_t x = 0, y = 0, buttons = 0;
  {
    const MotionIgnored ignored(editor.machine);
    services::MouseGetState(editor.machine, x, y, buttons);
  }

  if (editor.state.mode == PlacingMode::Blocks) {
    BlockModeMouse(editor, x, y, buttons);
  } else if (CreatureModeMouse(editor, x, y, buttons) == PassGoesOn::No) {
    return {buttons, PassGoesOn::No};
  }

  if (buttons == LeftButton) {
    if (MenuButton.Contains(x, y)) {
      // The menu's command is a step of its own, apart from a drag that
      // ran onto the button.
      EndStep(editor);
      RunMenu(editor);
      EndStep(editor);
    } else if (ModeButton.Contains(x, y)) {
      // The mode changes when the button comes up, not when it goes down.
      WaitForButtonRelease(editor, x, y);
      SwitchMode(editor);
    }
  }
  return {buttons, PassGoesOn::Yes};
}

}  // namespace

void RunEventPass(Editor& editor) {
  const MouseHalf mouse = RunMouseHalf(editor);
  if (mouse.goesOn == PassGoesOn::No) return;
  if (mouse.buttons == 0) {
    // A pass with no button held ends what the buttons did before it: a
    // whole drag, a placement or a removal is one step.
    EndStep(editor);
    // A waiting undo or redo ends the pass: the next key may belong after a
    // click that the driver has still to report.
    if (const auto move = std::exchange(editor.waitingMove, std::nullopt)) return MoveInHistory(editor, *move);
  }
  // The keys typed after a waiting undo or redo wait behind it.
  if (editor.waitingMove) return;

  const std::optional<platform::KeyPress> key = [&] {
    const MotionIgnored ignored(editor.machine);
    return platform::ReadKeyNoWait(editor.machine);
  }();
  if (!key) return;
  // The shift state as the poll that took the key in left it: another poll
  // here could block until the next frame, and the key's frame with it.
  if (const auto move = HistoryMoveForKey(*key, editor.machine.keyboard.shiftFlags)) {
    // The driver reports a finished drag's path one step a read: while it
    // does, the button is still held, and the step is taken back once the
    // drag has been painted to its end.
    if (mouse.buttons != 0) {
      editor.waitingMove = move;
      return;
    }
    return MoveInHistory(editor, *move);
  }
  if (const std::optional<Command> command = CommandForKey(*key)) {
    EndStep(editor);
    RunCommand(editor, *command);
    EndStep(editor);
  }
}

}  // namespace editor
