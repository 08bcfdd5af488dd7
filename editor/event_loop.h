// The event loop, one pass at a time.
#pragma once

#include "editor/editor.h"

namespace editor {

// The mouse once, acted on by region, placing mode and exact button mask,
// then one key without waiting.
void RunEventPass(Editor& editor);

}  // namespace editor
