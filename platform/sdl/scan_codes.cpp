#include "platform/sdl/scan_codes.h"

#include <cctype>

#include "platform/keyboard.h"

namespace platform {

namespace {
// Scan codes of A..Z, in alphabetical order.
constexpr uint8_t LetterCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
}  // namespace

uint8_t PcScanCode(SDL_Scancode key) {
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return LetterCodes[key - SDL_SCANCODE_A];
  // 1..9 then 0 sit in the same order in both numberings.
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0) return static_cast<uint8_t>(0x02 + (key - SDL_SCANCODE_1));
  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10)
    return static_cast<uint8_t>(scan::F1 + (key - SDL_SCANCODE_F1));
  switch (key) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return scan::Enter;
    case SDL_SCANCODE_ESCAPE:
      return scan::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return scan::Backspace;
    case SDL_SCANCODE_TAB:
      return scan::Tab;
    case SDL_SCANCODE_SPACE:
      return scan::Space;
    case SDL_SCANCODE_MINUS:
      return 0x0C;
    case SDL_SCANCODE_EQUALS:
      return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET:
      return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
      return 0x2B;
    case SDL_SCANCODE_SEMICOLON:
      return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
      return 0x28;
    case SDL_SCANCODE_GRAVE:
      return 0x29;
    case SDL_SCANCODE_COMMA:
      return 0x33;
    case SDL_SCANCODE_PERIOD:
      return 0x34;
    case SDL_SCANCODE_SLASH:
      return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 0x56;
    case SDL_SCANCODE_CAPSLOCK:
      return 0x3A;
    case SDL_SCANCODE_LSHIFT:
      return scan::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return scan::RightShift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      return 0x1D;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      return 0x38;
    case SDL_SCANCODE_F11:
      return scan::F11;
    case SDL_SCANCODE_F12:
      return scan::F12;
    case SDL_SCANCODE_HOME:
      return scan::Home;
    case SDL_SCANCODE_UP:
      return scan::Up;
    case SDL_SCANCODE_PAGEUP:
      return scan::PageUp;
    case SDL_SCANCODE_LEFT:
      return scan::Left;
    case SDL_SCANCODE_RIGHT:
      return scan::Right;
    case SDL_SCANCODE_END:
      return scan::End;
    case SDL_SCANCODE_DOWN:
      return scan::Down;
    case SDL_SCANCODE_PAGEDOWN:
      return scan::PageDown;
    case SDL_SCANCODE_INSERT:
      return scan::Insert;
    case SDL_SCANCODE_DELETE:
      return scan::Delete;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 0x37;
    case SDL_SCANCODE_KP_MINUS:
      return 0x4A;
    case SDL_SCANCODE_KP_PLUS:
      return 0x4E;
    case SDL_SCANCODE_KP_PERIOD:
      return 0x53;
    case SDL_SCANCODE_KP_7:
      return 0x47;
    case SDL_SCANCODE_KP_8:
      return 0x48;
    case SDL_SCANCODE_KP_9:
      return 0x49;
    case SDL_SCANCODE_KP_4:
      return 0x4B;
    case SDL_SCANCODE_KP_5:
      return 0x4C;
    case SDL_SCANCODE_KP_6:
      return 0x4D;
    case SDL_SCANCODE_KP_1:
      return 0x4F;
    case SDL_SCANCODE_KP_2:
      return 0x50;
    case SDL_SCANCODE_KP_3:
      return 0x51;
    case SDL_SCANCODE_KP_0:
      return 0x52;
    default:
      return 0;
  }
}

bool IsExtendedKey(SDL_Scancode key) {
  if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F12) return true;
  switch (key) {
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
      return true;
    default:
      return false;
  }
}

uint8_t ScanCodeOfCharacter(char c) {
  auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return LetterCodes[std::tolower(u) - 'a'];
  static constexpr const char* digits = "1234567890";
  for (int i = 0; digits[i] != 0; ++i)
    if (digits[i] == c) return static_cast<uint8_t>(0x02 + i);
  return scan::Space;
}

}  // namespace platform
