#include <string>

#include "editor/editor.h"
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
      if (editor.state.field.At(column, row) == from) editor.state.field.At(column, row) = to;
  RestoreEditorScreen(editor);
}

}  // namespace editor
