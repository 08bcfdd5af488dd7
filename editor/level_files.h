// The load and save dialogues. SaveLevel writes through the real file
// system; SaveLevelThrough takes the file layer, so that a test can make a
// write fail the way a full disk does.
#pragma once

#include "editor/editor.h"
#include "editor/level_format.h"

namespace editor {

void SaveLevelThrough(Editor& editor, FileLayer& files);

}  // namespace editor
