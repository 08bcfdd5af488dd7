// Undo and redo in the editor: the keys, and a step made of each action.
// An action is over when a pass reads the mouse with no button held, or
// when a command has run; everything it changed is then one step of the
// level's history.
#pragma once

#include <optional>

#include "editor/editor.h"
#include "platform/console.h"

namespace editor {

// Ctrl+Z undoes; Ctrl+Y, and Ctrl+Z with a shift key held, redo. The key
// word is what a PC gives (character 26 or 25), whichever key the layout
// puts the letter on.
std::optional<HistoryMove> HistoryMoveForKey(const platform::KeyPress& key, uint16_t shiftFlags);

// The level as it is now ends a step (no step when nothing changed).
void EndStep(Editor& editor);
// Takes back, or does again, one step and redraws the screen; the bell when
// there is none.
void MoveInHistory(Editor& editor, HistoryMove move);
// The level as it is now starts a history of no steps.
void RestartHistory(Editor& editor);

}  // namespace editor
