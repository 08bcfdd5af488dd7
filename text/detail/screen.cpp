#include "text/detail/screen.h"

namespace text::detail {

void PutPixelClipped(platform::Framebuffer& screen, int x, int y, int colour) {
  if (x >= 0 && x < platform::ScreenWidth && y >= 0 && y < platform::ScreenHeight)
    screen[y * platform::ScreenWidth + x] = static_cast<uint8_t>(colour);
}

uint16_t ButtonsHeldNow(const platform::Machine& machine) { return machine.mouse.Physical().buttons; }

}  // namespace text::detail
