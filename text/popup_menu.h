// The modal pop-up menu: arrows, Enter, the blank key, Escape and the mouse.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "text/font.h"

namespace text {

// Draws the menu with its top-left corner at (x, y) and polls until a
// choice: the item number 1..n, or 0 for Escape, a press outside, or an
// empty text. A button already held when the menu opens counts only after
// it has been released.
int16_t PopupMenu(platform::Machine& machine, const Font& font, int16_t x, int16_t y, const std::string& text);

}  // namespace text
