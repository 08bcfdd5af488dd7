// The PC's scan codes (set 1, as the keyboard port and the key buffer
// carry them) for SDL's physical key codes. The key of a typed character
// is platform/scan_codes.h's ScanCodeOfCharacter, which the page shares.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

namespace platform {

// 0 for a key the PC keyboard did not have.
uint8_t PcScanCode(SDL_Scancode key);

// Arrows, F1..F12, Home, End, Page Up/Down, Insert and Delete: keys that
// queue character 0 and their scan code.
bool IsExtendedKey(SDL_Scancode key);

}  // namespace platform
