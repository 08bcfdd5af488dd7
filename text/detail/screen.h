// The pointer read the text module needs beyond the services: the buttons
// held at this moment.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace text::detail {

// The buttons held at this moment, without taking in new input or
// consuming a reading: what the pop-up menu must wait out.
uint16_t ButtonsHeldNow(const platform::Machine& machine);

}  // namespace text::detail
