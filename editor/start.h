// Start-up and the event loop.
#pragma once

#include <cstdint>

#include "editor/editor.h"
#include "editor/screen_layout.h"

namespace editor {

// Runs start-up, then event passes until the program ends (ProgramExit).
[[noreturn]] void Start(Editor& editor);
// Start-up alone: pictures, font, graphics screen, palette, mouse, New.
// A missing data file ends the program with status 1 and one line naming it.
void StartUp(Editor& editor);
// The mouse once, acted on by region, placing mode and exact button mask,
// then one key without waiting.
void RunEventPass(Editor& editor);
// Polls until no button is held; returns the last position read.
Cell WaitForButtonRelease(Editor& editor, int16_t& x, int16_t& y);

}  // namespace editor
