// The dialogues: what a block does, converting blocks, and loading and
// saving a level, on the text screen or over the editor screen.
#pragma once

#include <cstdint>

#include "editor/editor.h"

namespace editor {

void ShowBlockInfo(Editor& editor, int16_t block);
void ConvertBlocks(Editor& editor);
// The B key: a block number typed on the graphics screen.
void AskForBlock(Editor& editor);
void LoadLevel(Editor& editor);
void SaveLevel(Editor& editor);

}  // namespace editor
