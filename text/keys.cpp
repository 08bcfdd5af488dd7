#include "text/keys.h"

namespace text {

int16_t ReadKey(platform::Machine& machine) {
  machine.Poll();
  auto word = machine.keyboard.Take();
  if (!word) return 0;
  int character = *word & 0xFF;
  int scanCode = *word >> 8;
  // Character 0 marks an extended key; its scan code tells it apart.
  if (character == 0) return static_cast<int16_t>(-scanCode);
  return static_cast<int16_t>(character);
}

uint16_t KeyboardFlags(platform::Machine& machine) {
  machine.Poll();
  return machine.keyboard.shiftFlags;
}

}  // namespace text
