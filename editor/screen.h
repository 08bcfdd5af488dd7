// The whole editor screen, drawn from the state, and the way back to it
// from the text screen.
#pragma once

#include <cstdint>

#include "editor/editor.h"

namespace editor {

void RedrawScreen(Editor& editor);
void OutlineBlockSelector(Editor& editor, int16_t block, int16_t colour);
void OutlineCreatureSelector(Editor& editor, int16_t type, int16_t colour);
// Back from the text screen: graphics mode, palette, mouse reset and show,
// full redraw.
void RestoreEditorScreen(Editor& editor);

}  // namespace editor
