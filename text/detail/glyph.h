// Glyph drawing shared by the text routines, panels and the menu, with
// positions in full int so that a long text never wraps back onto the
// screen. Defined in font.cpp.
#pragma once

#include "platform/machine.h"
#include "text/font.h"

namespace text::detail {

// Backquote and carriage return end a line in texts of several lines.
constexpr bool IsLineSeparator(char c) { return c == '`' || c == '\r'; }

// Codes outside 0..255 draw nothing.
void DrawGlyph(platform::Framebuffer& screen, const Font& font, int code, int x, int y, int colour);

}  // namespace text::detail
