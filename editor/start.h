// Start-up, and the program's run: start-up, then the event loop.
#pragma once

#include "editor/editor.h"

namespace editor {

// Runs start-up, then event passes until the program ends (ProgramExit).
[[noreturn]] void Start(Editor& editor);
// Start-up alone: pictures, font, graphics screen, palette, mouse, New.
// A missing data file ends the program with status 1 and one line naming it.
void StartUp(Editor& editor);

}  // namespace editor
