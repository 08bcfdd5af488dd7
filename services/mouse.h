// Mouse services in screen pixels. In the 320 x 200 mode the driver counts
// 640 columns: x is halved on the way in and doubled on the way out. The
// mode byte is read at every call.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace services {

// Resets the driver. With no mouse: the text screen, "ERROR: Mouse not
// installed." and exit status 1 (throws platform::ProgramExit).
void MouseReset(platform::Machine& machine);
void MouseShow(platform::Machine& machine);
void MouseHide(platform::Machine& machine);
// Stores the buttons, then y, then x (so one variable given for x and y
// ends up holding x).
void MouseGetState(platform::Machine& machine, int16_t& x, int16_t& y, int16_t& buttons);
void MouseSetPosition(platform::Machine& machine, int16_t x, int16_t y);
void MouseLeftReleases(platform::Machine& machine, int16_t& status, int16_t& count, int16_t& x, int16_t& y);
void MouseRightReleases(platform::Machine& machine, int16_t& status, int16_t& count, int16_t& x, int16_t& y);
void MouseSetHorizontalRange(platform::Machine& machine, int16_t minimum, int16_t maximum);
void MouseSetVerticalRange(platform::Machine& machine, int16_t minimum, int16_t maximum);
// Shapes 1..5 of PointerShapes; any other number selects shape 1.
void MouseSetCursorShape(platform::Machine& machine, int16_t shape);

// The five built-in pointer shapes, index 0 = shape 1.
const std::array<platform::PointerShape, 5>& PointerShapes();

}  // namespace services
