// The whole editor screen, drawn from the state, and the way back to it
// from the text screen.
#pragma once

#include <cstdint>

#include "editor/editor.h"

namespace editor {

// Whether a redraw first waits for the vertical retrace, as every redraw
// of the old program did. Undo and redo, which it did not have, show their
// frame at once.
enum class Retrace { Wait, DoNotWait };
void RedrawScreen(Editor& editor, Retrace retrace = Retrace::Wait);
void OutlineBlockSelector(Editor& editor, int16_t block, int16_t colour);
void OutlineCreatureSelector(Editor& editor, int16_t type, int16_t colour);
// Back from the text screen: graphics mode, palette, mouse reset and show,
// full redraw.
void RestoreEditorScreen(Editor& editor);

}  // namespace editor
