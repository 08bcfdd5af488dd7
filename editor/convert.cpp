// Typed block numbers: the conversion of one block into another across the
// grid, and the B key's choice of the current block.
#include <optional>
#include <string>

#include "editor/dialogues.h"
#include "editor/screen.h"
#include "platform/console.h"

namespace editor {
namespace {

// Only numbers with a picture may reach the grid: anything else is refused
// with the range and asked for again. An empty line, or Escape, is the way
// out: nothing is chosen.
std::optional<int16_t> AskBlockNumber(Editor& editor, const std::string& prompt, platform::QuestionMark question,
                                      const std::string& refusal) {
  for (;;) {
    const std::string line = platform::InputLine(editor.machine, prompt, question);
    if (line.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    if (const auto number = platform::ParseInt16(line); number && IsBlock(*number)) return *number;
    platform::PrintText(editor.machine, refusal, platform::LineEnd::Yes);
  }
}

}  // namespace

void ConvertBlocks(Editor& editor) {
  platform::SetTextMode(editor.machine);
  const std::string refusal = "Block numbers go from 0 to 20; an empty line changes nothing.";
  const auto from = AskBlockNumber(editor, "What's the number of the block that has to be changed",
                                   platform::QuestionMark::Yes, refusal);
  const auto to = from ? AskBlockNumber(editor, "What's the number of the block to convert it in",
                                        platform::QuestionMark::Yes, refusal)
                       : std::nullopt;
  if (from && to)
    for (int row = FirstRow; row <= LastRow; ++row)
      for (int column = FirstColumn; column <= LastColumn; ++column)
        if (editor.state.level.field.At(column, row) == *from) editor.state.level.field.At(column, row) = *to;
  RestoreEditorScreen(editor);
}

// Only blocks that have a picture are accepted, so none without one reaches
// the grid or a level file; the old program took any number. The refusal
// is shorter than the 40 columns of the graphics screen, where a full row
// and then the line end would leave an empty row.
void AskForBlock(Editor& editor) {
  platform::SetTextCursor(editor.machine, 1, 1);
  if (const auto block = AskBlockNumber(editor, "Enter new type of block :", platform::QuestionMark::No,
                                        "Block 0 to 20, or Enter to keep it."))
    editor.state.currentBlock = *block;
  RedrawScreen(editor);
}

}  // namespace editor
