// Bevelled panels and message boxes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"
#include "text/font.h"

namespace text {

enum PanelStyle : int16_t { Raised = 0, Sunken = 1 };

// Covers (x, y)..(x + w, y + h), both included.
void DrawPanel(platform::Machine& machine, int16_t x, int16_t y, int16_t w, int16_t h, int16_t style);
// A panel sized to the text (backquote ends a line), the text in colour 0
// from (x + 4, y + 1). Returns at once; does not touch the pointer.
void MessageBox(platform::Machine& machine, const Font& font, int16_t x, int16_t y, const std::string& text,
                int16_t style);

// Line measure of a text: the longest line (counting the separator that
// ends it) and the number of separators.
struct TextMeasure {
  int longest = 0;
  int separators = 0;
};
TextMeasure MeasureText(const std::string& text);

}  // namespace text
