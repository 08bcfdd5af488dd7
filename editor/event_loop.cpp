// One pass of the event loop: the mouse once, acted on by the region under
// the pointer and the placing mode, then one key without waiting.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "platform/console.h"
#include "services/drawing.h"
#include "services/mouse.h"
#include "text/popup_menu.h"

namespace editor {

namespace {

// The whole mask is compared: both buttons together are neither.
constexpr int16_t LeftButton = 1;
constexpr int16_t RightButton = 2;
constexpr int16_t SelectorTop = 189;

const std::string MenuText = "NEW     <N>`LOAD    <L>`SAVE    <S>`TEST    <T>`CHANGE  <X>`QUIT    <Q>`HELP    <H>";
// Room for the 101 x 71 area under the menu (7,175 bytes) and then some,
// as the old program reserved.
constexpr size_t MenuSaveBytes = 8002;

enum class MenuItem : int16_t { None = 0, New, Load, Save, Test, Change, Quit, Help };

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

  auto item = static_cast<MenuItem>(text::PopupMenu(editor.machine, editor.font, 0, 10, MenuText));
  // The press that chose the item, or left the menu, is still held: it is
  // waited out here, or the next pass would paint a cell under the menu.
  int16_t x = 0, y = 0;
  WaitForButtonRelease(editor, x, y);

  switch (item) {
    case MenuItem::New:
      PutMenuAreaBack(editor, saved);
      NewField(editor);
      break;
    case MenuItem::Load:
      LoadLevel(editor);
      break;
    case MenuItem::Save:
      SaveLevel(editor);
      break;
    case MenuItem::Test:
      TestView(editor);
      break;
    case MenuItem::Change:
      PutMenuAreaBack(editor, saved);
      ConvertBlocks(editor);
      break;
    case MenuItem::Quit:
      QuitEditor(editor);
    case MenuItem::Help:
      ShowHelp(editor);
      break;
    default:
      PutMenuAreaBack(editor, saved);
      break;
  }
}

void SwitchMode(Editor& editor) {
  editor.state.placingCreatures = static_cast<int16_t>(~editor.state.placingCreatures);
  RedrawScreen(editor);
}

// Only blocks that have a picture are accepted, so none without one reaches
// the grid or a level file; the old program took any number.
void AskForBlock(Editor& editor) {
  platform::SetTextCursor(editor.machine, 1, 1);
  for (;;) {
    int16_t block = platform::InputNumber(editor.machine, "Enter new type of block :", platform::QuestionMark::No);
    if (IsBlock(block)) {
      editor.state.currentBlock = block;
      break;
    }
    // Shorter than the 40 columns of the graphics screen, where a full row
    // and then the line end would leave an empty row.
    platform::PrintText(editor.machine, "Type a block number, 0 to 20.", platform::LineEnd::Yes);
  }
  RedrawScreen(editor);
}

void DispatchKey(Editor& editor, std::string key) {
  // The whole key text is compared: an extended key, two characters long,
  // matches no letter.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (key == "C") {
    ConvertBlocks(editor);
  } else if (key == "L") {
    LoadLevel(editor);
  } else if (key == "S") {
    SaveLevel(editor);
  } else if (key == "N") {
    NewField(editor);
  } else if (key == "Q") {
    QuitEditor(editor);
  } else if (key == "H") {
    ShowHelp(editor);
  } else if (key == "T") {
    TestView(editor);
  } else if (key == "M") {
    SwitchMode(editor);
  } else if (key == "B") {
    AskForBlock(editor);
  }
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

void BlockModeMouse(Editor& editor, int16_t x, int16_t y, int16_t buttons) {
  EditorState& state = editor.state;
  Cell cell = CellAtPoint(x, y);
  if (InGrid(cell.column, cell.row)) {
    state.targetColumn = cell.column;
    state.targetRow = cell.row;
    // No wait for the release: a held button paints a trail, one cell a pass.
    if (buttons == LeftButton) PaintCell(editor, state.targetColumn, state.targetRow);
    if (buttons == RightButton) SelectBlock(editor, state.field.At(cell.column, cell.row));
  }
  if (y >= SelectorTop && x <= 209) {
    if (buttons == LeftButton) {
      services::MouseHide(editor.machine);
      SelectBlock(editor, static_cast<int16_t>(x / 10));
      services::MouseShow(editor.machine);
    } else if (buttons == RightButton) {
      ShowBlockInfo(editor, static_cast<int16_t>(x / 10));
    }
  }
}

PassGoesOn CreatureModeMouse(Editor& editor, int16_t& x, int16_t& y, int16_t buttons) {
  EditorState& state = editor.state;
  Cell cell = CellAtPoint(x, y);
  if (InGrid(cell.column, cell.row)) {
    state.targetColumn = cell.column;
    state.targetRow = cell.row;
    if (buttons == LeftButton) {
      PlaceCreature(editor, state.targetColumn, state.targetRow);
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
  if (y >= SelectorTop && buttons == LeftButton && x <= 69) {
    services::MouseHide(editor.machine);
    SelectCreature(editor, static_cast<int16_t>(x / 10 + 1));
    services::MouseShow(editor.machine);
  }
  return PassGoesOn::Yes;
}

}  // namespace

Cell WaitForButtonRelease(Editor& editor, int16_t& x, int16_t& y) {
  int16_t buttons = 0;
  do {
    services::MouseGetState(editor.machine, x, y, buttons);
  } while (buttons != 0);
  return CellAtPoint(x, y);
}

void RunEventPass(Editor& editor) {
  int16_t x = 0, y = 0, buttons = 0;
  services::MouseGetState(editor.machine, x, y, buttons);

  if (editor.state.placingCreatures == 0) {
    BlockModeMouse(editor, x, y, buttons);
  } else if (CreatureModeMouse(editor, x, y, buttons) == PassGoesOn::No) {
    return;
  }

  if (y < 10 && buttons == LeftButton) {
    if (x <= 65) {
      RunMenu(editor);
    } else if (x >= 67 && x < 193) {
      // The mode changes when the button comes up, not when it goes down.
      WaitForButtonRelease(editor, x, y);
      SwitchMode(editor);
    }
  }

  std::string key = platform::ReadKeyNoWait(editor.machine);
  if (!key.empty()) DispatchKey(editor, key);
}

}  // namespace editor
