// What start-up needs of the palette file beyond LoadPalette: a check, made
// before the display is switched, that the file can be read at all.
#pragma once

#include <string>

#include "platform/machine.h"

namespace editor {

// Empty when "MAIN.PAL" can be read; otherwise one line naming it and why.
std::string CheckPaletteFile(const platform::Machine& machine);

}  // namespace editor
