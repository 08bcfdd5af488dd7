// The few screen and pointer operations the text module draws and reads
// with, gathered here so that each has one home. Every drawing helper skips
// pixels off the 320 x 200 screen instead of wrapping them onto the next row.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace text::detail {

void PutPixelClipped(platform::Framebuffer& screen, int x, int y, int colour);
// Fills width x height pixels from (x, y); a size of 0 or less fills nothing.
void FillRectClipped(platform::Framebuffer& screen, int x, int y, int width, int height, int colour);
// The outline of the rectangle with corners (x1, y1), (x2, y2), both included.
void DrawBoxOutlineClipped(platform::Framebuffer& screen, int x1, int y1, int x2, int y2, int colour);
// A straight line, both end points included.
void DrawLineClipped(platform::Framebuffer& screen, int x1, int y1, int x2, int y2, int colour);

// The pointer, in screen pixels of the current mode.
struct PointerReading {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t buttons = 0;
};
void HidePointer(platform::Machine& machine);
void ShowPointer(platform::Machine& machine);
PointerReading ReadPointer(platform::Machine& machine);
void MovePointer(platform::Machine& machine, int16_t x, int16_t y);
// The buttons held at this moment, without taking in new input or
// consuming any reading.
uint16_t ButtonsHeldNow(const platform::Machine& machine);

}  // namespace text::detail
