// What the page's events mean to the Machine, without the browser: keys by
// their KeyboardEvent code and key, pointer positions on the canvas, and the
// pointer picture made from the driver's masks. The canvas host calls these
// from its event callbacks; the tests call them natively.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace platform {

// The PC scan code (set 1) of a KeyboardEvent.code such as "KeyA",
// "Digit1", "ArrowUp" or "NumpadEnter"; 0 for a key the PC did not have.
// A character typed on a key without a PC code gets the key that types it
// (ScanCodeOfCharacter, platform/scan_codes.h), as in the window.
uint8_t PcScanCodeOfCode(std::string_view code);

struct BrowserKey {
  std::string_view code;  // KeyboardEvent.code: the physical key
  std::string_view key;   // KeyboardEvent.key: the character, or the key's name
  bool down = true;
  bool repeat = false;
  bool ctrl = false, alt = false, meta = false;
};

// Feeds one key event into the keyboard. Returns whether the editor takes
// the key, so that the page keeps it from the browser. Ctrl+Z and Ctrl+Y
// (Meta on a Mac keyboard), shift or not, queue the PC's control character
// for undo and redo; every other key typed with Ctrl, Alt or Meta stays the
// browser's (its shortcuts).
bool TakeKey(Machine& machine, const BrowserKey& key);

// Driver coordinates of a point on the canvas, given in canvas pixels (the
// picture's own: 320 x 200 on the graphics screen, 640 x 400 on the text
// screen), clamped to the screen.
MouseReading DriverPosition(VideoMode mode, double canvasX, double canvasY);

// The driver's pointer shape as a 16 x 16 picture of RGBA pixels (red in
// the lowest byte): the screen mask ANDed, the cursor mask XORed. Where
// both masks are set the pixel would invert what is under it, which a
// browser pointer cannot do: it is black, as on a window without inversion.
using PointerPicture = std::array<uint32_t, 16 * 16>;
PointerPicture PointerPictureOf(const PointerShape& shape);

// True when the cursor mask has no pixel set: the window shows the
// system's arrow then, and so does the page.
bool IsEmptyPointer(const PointerShape& shape);

}  // namespace platform
