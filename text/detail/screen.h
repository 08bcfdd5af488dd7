// The two screen and pointer reads the text module needs beyond the
// services: a pixel that is skipped off the 320 x 200 screen instead of
// wrapping onto the next row, and the buttons held at this moment.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace text::detail {

void PutPixelClipped(platform::Framebuffer& screen, int x, int y, int colour);

// The buttons held at this moment, without taking in new input or
// consuming a reading: what the pop-up menu must wait out.
uint16_t ButtonsHeldNow(const platform::Machine& machine);

}  // namespace text::detail
