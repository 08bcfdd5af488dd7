/*
 * Translates SDL's physical keys into PC scan codes and tells which keys type no character. Both
 * functions are stateless and look only at the key's position, not at the layout or modifiers. The
 * SDL host's HandleKey uses the code for key-down and key-up, and IsExtendedKey to choose between
 * queuing character 0 at once and waiting for the text event.
 */
#include "platform/sdl/scan_codes.h"

#include "platform/scan_codes.h"

namespace platform {

// Runs that are consecutive in both numberings are computed and the rest is listed. For digits,
// SDL places 0 after 9, so 0 becomes 0x02 + 9 = 0x0B.
uint8_t PcScanCode(SDL_Scancode key) {
  // SDL numbers letters alphabetically but PC codes follow the keyboard's rows (A is 0x1E, B is
  // 0x30), so this needs a table, not an offset.
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return scan::Letters[key - SDL_SCANCODE_A];
  // 1..9 then 0 sit in the same order in both numberings.
  if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_0)
    return static_cast<uint8_t>(scan::Digit1 + (key - SDL_SCANCODE_1));
  // F5 gives 0x3B + 4 = 0x3F. The run must stop at F10 (0x44), since F11 and F12 sit apart at 0x57
  // and 0x58.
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
      return scan::Minus;
    case SDL_SCANCODE_EQUALS:
      return scan::Equals;
    case SDL_SCANCODE_LEFTBRACKET:
      return scan::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return scan::RightBracket;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
      return scan::Backslash;
    case SDL_SCANCODE_SEMICOLON:
      return scan::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return scan::Apostrophe;
    case SDL_SCANCODE_GRAVE:
      return scan::Grave;
    case SDL_SCANCODE_COMMA:
      return scan::Comma;
    case SDL_SCANCODE_PERIOD:
      return scan::Period;
    case SDL_SCANCODE_SLASH:
      return scan::Slash;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return scan::Extra102nd;
    case SDL_SCANCODE_CAPSLOCK:
      return scan::CapsLock;
    case SDL_SCANCODE_LSHIFT:
      return scan::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return scan::RightShift;
    // Left and right Ctrl share one code, as do the two Alts below; only the Shifts stay distinct.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      return scan::Ctrl;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      return scan::Alt;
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
      return scan::KeypadMultiply;
    case SDL_SCANCODE_KP_MINUS:
      return scan::KeypadMinus;
    case SDL_SCANCODE_KP_PLUS:
      return scan::KeypadPlus;
    case SDL_SCANCODE_KP_PERIOD:
      return scan::KeypadPoint;
    // Keypad digits yield the cursor keys' codes whatever Num Lock says; the caller decides
    // whether a character goes with them.
    case SDL_SCANCODE_KP_7:
      return scan::Keypad7;
    case SDL_SCANCODE_KP_8:
      return scan::Keypad8;
    case SDL_SCANCODE_KP_9:
      return scan::Keypad9;
    case SDL_SCANCODE_KP_4:
      return scan::Keypad4;
    case SDL_SCANCODE_KP_5:
      return scan::Keypad5;
    case SDL_SCANCODE_KP_6:
      return scan::Keypad6;
    case SDL_SCANCODE_KP_1:
      return scan::Keypad1;
    case SDL_SCANCODE_KP_2:
      return scan::Keypad2;
    case SDL_SCANCODE_KP_3:
      return scan::Keypad3;
    case SDL_SCANCODE_KP_0:
      return scan::Keypad0;
    // Callers must treat 0 as no code: HandleKey sends no KeyUp for it, and HandleText derives a
    // code from the character instead.
    default:
      return 0;
  }
}

// Keypad keys answer false because they type digits while Num Lock is on; HandleKey tests for
// their movement role itself.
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

}  // namespace platform
