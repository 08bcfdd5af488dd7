// Typed block numbers: the conversion of one block into another across the
// grid, and the B key's choice of the current block.
#include <string>

#include "editor/dialogues.h"
#include "editor/screen.h"
#include "platform/console.h"

namespace editor {
namespace {

// Only numbers with a picture may reach the grid: anything else is asked
// for again.
int16_t AskBlockNumber(Editor& editor, const std::string& prompt) {
  for (;;) {
    const int16_t number = platform::InputNumber(editor.machine, prompt, platform::QuestionMark::Yes);
    if (IsBlock(number)) return number;
    platform::PrintText(editor.machine, "Block numbers go from 0 to 20.", platform::LineEnd::Yes);
  }
}

}  // namespace

void ConvertBlocks(Editor& editor) {
  platform::SetTextMode(editor.machine);
  const int16_t from = AskBlockNumber(editor, "What's the number of the block that has to be changed");
  const int16_t to = AskBlockNumber(editor, "What's the number of the block to convert it in");
  for (int row = FirstRow; row <= LastRow; ++row)
    for (int column = FirstColumn; column <= LastColumn; ++column)
      if (editor.state.level.field.At(column, row) == from) editor.state.level.field.At(column, row) = to;
  RestoreEditorScreen(editor);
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

}  // namespace editor
