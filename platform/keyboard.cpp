/*
 * Hosts feed key events in and the program takes queued words out in order, while shiftFlags and
 * port show the latest state without queuing.
 */
#include "platform/keyboard.h"

namespace platform {

void Keyboard::KeyDown(uint8_t character, uint8_t scanCode) {
  ++keyDowns;
  port = scanCode & 0x7F;
  // A key dropped by a full buffer has still been counted and has set the port byte.
  if (buffer_.size() < BufferSize) buffer_.push_back(static_cast<uint16_t>(scanCode << 8 | character));
}

void Keyboard::ModifierDown(uint16_t bit, uint8_t scanCode) {
  ++keyDowns;
  shiftFlags |= bit;
  port = scanCode & 0x7F;
}

void Keyboard::ModifierUp(uint16_t bit, uint8_t scanCode) {
  shiftFlags &= static_cast<uint16_t>(~bit);
  port = static_cast<uint8_t>(scanCode | 0x80);
}

void Keyboard::KeyUp(uint8_t scanCode) { port = static_cast<uint8_t>(scanCode | 0x80); }

std::optional<uint16_t> Keyboard::Take() {
  if (buffer_.empty()) return std::nullopt;
  uint16_t word = buffer_.front();
  buffer_.pop_front();
  return word;
}

}  // namespace platform
