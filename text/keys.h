// The keyboard status word, as the editor reads the shift keys.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace text {

// The shift-state word: bit 0 right shift, bit 1 left shift.
uint16_t KeyboardFlags(platform::Machine& machine);

}  // namespace text
