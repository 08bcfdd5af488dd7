/*
 * Takes the button word from the mouse's physical state, with no Poll first.
 */
#include "text/detail/screen.h"

namespace text::detail {

uint16_t ButtonsHeldNow(const platform::Machine& machine) { return machine.mouse.Physical().buttons; }

}  // namespace text::detail
