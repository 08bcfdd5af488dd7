// Waiting out a press, so that the click that ended a box or chose an item
// paints nothing under it on the next pass.
#pragma once

#include <cstdint>

#include "editor/editor.h"
#include "editor/screen_layout.h"

namespace editor {

// Polls until no button is held; returns the last position read.
Cell WaitForButtonRelease(Editor& editor, int16_t& x, int16_t& y);

// A view drawn over the whole screen with the pointer hidden (the test
// view, the analysis) stays until a key, which is taken, or a press that
// began while it was shown; then the pointer comes back, the editor screen
// is redrawn and the press is waited out.
void ShowUntilKeyOrPress(Editor& editor);

}  // namespace editor
