// Mouse services in screen pixels. In the 320 x 200 mode the driver counts
// 640 columns: x is halved on the way in and doubled on the way out. The
// mode byte is read at every call.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace services {

// The bits of the button mask that MouseGetState stores.
namespace button {
constexpr int16_t Left = 0x0001;
constexpr int16_t Right = 0x0002;
constexpr int16_t Middle = 0x0004;
}  // namespace button

// Resets the driver. With no mouse: the text screen, "ERROR: Mouse not
// installed." and exit status 1 (throws platform::ProgramExit).
void MouseReset(platform::Machine& machine);
void MouseShow(platform::Machine& machine);
void MouseHide(platform::Machine& machine);
// Stores the buttons, then y, then x (so one variable given for x and y
// ends up holding x).
void MouseGetState(platform::Machine& machine, int16_t& x, int16_t& y, int16_t& buttons);
void MouseSetPosition(platform::Machine& machine, int16_t x, int16_t y);

// The rest of the old driver's interface, kept whole: no program calls
// these today, only their tests.
void MouseLeftReleases(platform::Machine& machine, int16_t& status, int16_t& count, int16_t& x, int16_t& y);
void MouseRightReleases(platform::Machine& machine, int16_t& status, int16_t& count, int16_t& x, int16_t& y);
void MouseSetHorizontalRange(platform::Machine& machine, int16_t minimum, int16_t maximum);
void MouseSetVerticalRange(platform::Machine& machine, int16_t minimum, int16_t maximum);
// Shapes 1..5 of PointerShapes; any other number selects shape 1.
void MouseSetCursorShape(platform::Machine& machine, int16_t shape);
// The five built-in pointer shapes, index 0 = shape 1.
const std::array<platform::PointerShape, 5>& PointerShapes();

// The one rule of every box that waits for a press (the menu, the test
// view, a block's information): on a fast machine the press that opened it
// is still held, and the old program took it for the answer and closed at
// once. A button held when the box opened counts only once it has been let
// go. Made as the box opens, from the buttons held at that moment; every
// reading of the box's loop goes through NewlyPressed.
class PressesSinceOpen {
 public:
  explicit PressesSinceOpen(const platform::Machine& machine);
  // The buttons of this reading that went down while the box was open.
  int16_t NewlyPressed(int16_t buttons);

 private:
  int16_t heldSinceOpen_;
};

}  // namespace services
