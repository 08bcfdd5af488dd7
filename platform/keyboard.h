// The keyboard as the BIOS keeps it: a buffer of key words (scan code in the
// high byte, character in the low byte, character 0 for an extended key),
// the shift-state word at 0040:0017/0018, and the last byte of port 60h.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/scan_codes.h"

namespace platform {

// Bits of the shift-state word.
namespace shift {
constexpr uint16_t RightShift = 0x0001;
constexpr uint16_t LeftShift = 0x0002;
constexpr uint16_t Ctrl = 0x0004;
constexpr uint16_t Alt = 0x0008;
constexpr uint16_t ScrollLock = 0x0010;
constexpr uint16_t NumLock = 0x0020;
constexpr uint16_t CapsLock = 0x0040;
constexpr uint16_t Insert = 0x0080;
}  // namespace shift

// The character a PC's keyboard gives for Ctrl and a letter: 1 for A to 26
// for Z, with the letter key's scan code, shift or no shift.
constexpr uint8_t ControlCharacter(char letter) { return static_cast<uint8_t>(letter & 0x1F); }

class Keyboard {
 public:
  static constexpr size_t BufferSize = 15;  // the BIOS ring holds 15 keys

  // ---- event in (hosts) ----
  // A key went down: queues (scan << 8) | character. Character 0 marks an
  // extended key. A full buffer drops the key.
  void KeyDown(uint8_t character, uint8_t scanCode);
  // A shift, Ctrl or Alt key went down or up: changes the shift word and
  // the port byte; a key-down counts as a key press but queues nothing.
  void ModifierDown(uint16_t bit, uint8_t scanCode);
  void ModifierUp(uint16_t bit, uint8_t scanCode);
  // Any key went up: the port byte gets the scan code with bit 7 set.
  void KeyUp(uint8_t scanCode);

  // ---- program side ----
  std::optional<uint16_t> Take();
  bool Empty() const { return buffer_.empty(); }
  size_t Queued() const { return buffer_.size(); }
  void Clear() { buffer_.clear(); }

  uint16_t shiftFlags = 0;
  uint8_t port = 0;
  // Counts every key-down, modifiers included (what WaitKeyPress waits on).
  uint32_t keyDowns = 0;

 private:
  std::deque<uint16_t> buffer_;
};

}  // namespace platform
