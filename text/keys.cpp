/*
 * Polls before reading the flags, so repeated calls see shift changes.
 */
#include "text/keys.h"

namespace text {

uint16_t KeyboardFlags(platform::Machine& machine) {
  machine.Poll();
  return machine.keyboard.shiftFlags;
}

}  // namespace text
