// The menu's key reader and the keyboard status word.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace text {

// 0 when no key waits, the character code, or minus the scan code of an
// extended key (up -72, down -80, F1 -59). The key is consumed.
int16_t ReadKey(platform::Machine& machine);
// The shift-state word: bit 0 right shift, bit 1 left shift.
uint16_t KeyboardFlags(platform::Machine& machine);

}  // namespace text
