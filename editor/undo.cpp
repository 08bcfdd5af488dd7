#include "editor/undo.h"

#include "editor/screen.h"
#include "platform/keyboard.h"

namespace editor {

std::optional<HistoryMove> HistoryMoveForKey(const platform::KeyPress& key, uint16_t shiftFlags) {
  const bool shifted = (shiftFlags & (platform::shift::LeftShift | platform::shift::RightShift)) != 0;
  if (key.Is(static_cast<char>(platform::ControlCharacter('Z'))))
    return shifted ? HistoryMove::Redo : HistoryMove::Undo;
  if (key.Is(static_cast<char>(platform::ControlCharacter('Y')))) return HistoryMove::Redo;
  return std::nullopt;
}

void EndStep(Editor& editor) { editor.history.Commit(editor.state.level); }

void MoveInHistory(Editor& editor, HistoryMove move) {
  Level& level = editor.state.level;
  const bool moved = move == HistoryMove::Undo ? editor.history.Undo(level) : editor.history.Redo(level);
  if (!moved) return platform::Beep(editor.machine);
  // Silent when it works: the screen shows what came back, in the next
  // frame the host presents, not one later.
  RedrawScreen(editor, Retrace::DoNotWait);
}

void RestartHistory(Editor& editor) { editor.history.Restart(editor.state.level); }

}  // namespace editor
