/*
 * Turns browser key events, canvas positions and pointer masks into the machine's own terms. A key
 * press takes two routes: its code gives the scan code through PcScanCodeOfCode, while its key
 * text decides which character is queued. TakeKey tries modifiers first, then releases, then the
 * control characters, then plain keys, and each step relies on the earlier ones having returned.
 * The functions keep no state here; key state lives in the machine's keyboard.
 */
#include "platform/web/browser_input.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/keyboard.h"
#include "platform/scan_codes.h"

namespace platform {

namespace {

struct NamedCode {
  std::string_view code;
  uint8_t scan;
};

// Searched from top to bottom for codes that follow no pattern. Both Ctrl keys share one scan
// code, as do both Alt keys and both Enter keys, while keypad digits keep codes apart from the
// main row.
constexpr NamedCode NamedCodes[] = {
    {"Enter", scan::Enter},
    {"NumpadEnter", scan::Enter},
    {"Escape", scan::Escape},
    {"Backspace", scan::Backspace},
    {"Tab", scan::Tab},
    {"Space", scan::Space},
    {"Minus", scan::Minus},
    {"Equal", scan::Equals},
    {"BracketLeft", scan::LeftBracket},
    {"BracketRight", scan::RightBracket},
    {"Backslash", scan::Backslash},
    {"Semicolon", scan::Semicolon},
    {"Quote", scan::Apostrophe},
    {"Backquote", scan::Grave},
    {"Comma", scan::Comma},
    {"Period", scan::Period},
    {"Slash", scan::Slash},
    {"IntlBackslash", scan::Extra102nd},
    {"CapsLock", scan::CapsLock},
    {"ShiftLeft", scan::LeftShift},
    {"ShiftRight", scan::RightShift},
    {"ControlLeft", scan::Ctrl},
    {"ControlRight", scan::Ctrl},
    {"AltLeft", scan::Alt},
    {"AltRight", scan::Alt},
    {"F11", scan::F11},
    {"F12", scan::F12},
    {"Home", scan::Home},
    {"ArrowUp", scan::Up},
    {"PageUp", scan::PageUp},
    {"ArrowLeft", scan::Left},
    {"ArrowRight", scan::Right},
    {"End", scan::End},
    {"ArrowDown", scan::Down},
    {"PageDown", scan::PageDown},
    {"Insert", scan::Insert},
    {"Delete", scan::Delete},
    {"NumpadMultiply", scan::KeypadMultiply},
    {"NumpadSubtract", scan::KeypadMinus},
    {"NumpadAdd", scan::KeypadPlus},
    {"NumpadDecimal", scan::KeypadPoint},
    {"Numpad7", scan::Keypad7},
    {"Numpad8", scan::Keypad8},
    {"Numpad9", scan::Keypad9},
    {"Numpad4", scan::Keypad4},
    {"Numpad5", scan::Keypad5},
    {"Numpad6", scan::Keypad6},
    {"Numpad1", scan::Keypad1},
    {"Numpad2", scan::Keypad2},
    {"Numpad3", scan::Keypad3},
    {"Numpad0", scan::Keypad0},
};

// The keys that queue character 0 and their scan code, by KeyboardEvent.key:
// also what the keypad sends with Num Lock off.
constexpr std::string_view ExtendedKeyNames[] = {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home",
                                                 "End",     "PageUp",    "PageDown",  "Insert",     "Delete"};

// Accepts F with one or two digits, so "F5" and "F12" pass but "F" and "Fn" do not. The limit on
// length also keeps the number small enough for std::stoi in PcScanCodeOfCode.
bool IsFunctionKeyName(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return false;
  return std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint16_t ModifierBit(std::string_view code) {
  if (code == "ShiftLeft") return shift::LeftShift;
  if (code == "ShiftRight") return shift::RightShift;
  if (code == "ControlLeft" || code == "ControlRight") return shift::Ctrl;
  if (code == "AltLeft" || code == "AltRight") return shift::Alt;
  return 0;
}

}  // namespace

uint8_t PcScanCodeOfCode(std::string_view code) {
  // "KeyA".."KeyZ" and "Digit0".."Digit9" name the key of that character.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return ScanCodeOfCharacter(code[3]);
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return ScanCodeOfCharacter(code[5]);
  if (IsFunctionKeyName(code)) {
    // F1 to F10 are computed as consecutive codes: "F5" gives scan::F1 + 4. F11 and F12 fall
    // through to the table, and "F13" ends up as 0.
    const int n = std::stoi(std::string(code.substr(1)));
    if (n >= 1 && n <= 10) return static_cast<uint8_t>(scan::F1 + n - 1);
  }
  for (const NamedCode& named : NamedCodes)
    if (named.code == code) return named.scan;
  return 0;
}

bool TakeKey(Machine& machine, const BrowserKey& key) {
  Keyboard& keyboard = machine.keyboard;
  const uint8_t pc = PcScanCodeOfCode(key.code);
  // This must come before the Ctrl, Alt and Meta test below, since pressing Ctrl normally sets the
  // event's own ctrl flag and would be refused there. A repeated press changes nothing but still
  // counts as taken.
  if (const uint16_t modifier = ModifierBit(key.code); modifier != 0) {
    if (!key.down)
      keyboard.ModifierUp(modifier, pc);
    else if (!key.repeat)
      keyboard.ModifierDown(modifier, pc);
    return true;
  }
  // A release goes by the physical key alone, whatever modifiers are held, so letting go of Ctrl
  // before the letter still releases the letter.
  if (!key.down) {
    if (pc != 0) keyboard.KeyUp(pc);
    return pc != 0;
  }
  // Ctrl+Z and Ctrl+Y (Cmd on a Mac keyboard), with shift or not, are the
  // editor's undo and redo: the PC's control character with the key's scan
  // code. Every other key with Ctrl, Alt or Meta is a shortcut of the
  // browser's.
  if ((key.ctrl || key.meta) && !key.alt && key.key.size() == 1) {
    // The cast matters because std::toupper is undefined for negative values, which a plain char
    // may hold.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key.key[0])));
    if (upper == 'Z' || upper == 'Y') {
      keyboard.KeyDown(ControlCharacter(upper), pc != 0 ? pc : ScanCodeOfCharacter(upper));
      return true;
    }
  }
  if (key.ctrl || key.alt || key.meta) return false;
  if (key.key == "Enter") {
    keyboard.KeyDown('\r', scan::Enter);
    return true;
  }
  if (key.key == "Escape") {
    keyboard.KeyDown(27, scan::Escape);
    return true;
  }
  if (key.key == "Backspace") {
    keyboard.KeyDown('\b', scan::Backspace);
    return true;
  }
  if (key.key == "Tab") {
    keyboard.KeyDown('\t', scan::Tab);
    return true;
  }
  const bool extended =
      std::find(std::begin(ExtendedKeyNames), std::end(ExtendedKeyNames), key.key) != std::end(ExtendedKeyNames);
  // The key text chooses the case and the code supplies the scan code. With Num Lock off, Numpad7
  // arrives as "Home" and queues character 0 with scan::Keypad7; with it on, the text is "7" and
  // the branch below queues that digit.
  if ((extended || IsFunctionKeyName(key.key)) && pc != 0) {
    keyboard.KeyDown(0, pc);
    return true;
  }
  if (key.key.size() == 1) {
    const auto c = static_cast<unsigned char>(key.key[0]);
    // Only printable ASCII is queued. Other characters arrive as several UTF-8 bytes, and names
    // such as "Dead" are longer too, so both fail the size test and stay with the browser.
    if (c < 32 || c > 126) return false;
    keyboard.KeyDown(c, pc != 0 ? pc : ScanCodeOfCharacter(static_cast<char>(c)));
    return true;
  }
  return false;
}

MouseReading DriverPosition(VideoMode mode, double canvasX, double canvasY) {
  MouseReading r;
  if (mode == VideoMode::Graphics) {
    // Driver x runs to twice the picture's width, so the column is clamped first and then doubled:
    // 100.7 becomes 200, and anything past the right edge becomes 638.
    r.x = static_cast<int16_t>(std::clamp(static_cast<int>(canvasX), 0, ScreenWidth - 1) * 2);
    r.y = static_cast<int16_t>(std::clamp(static_cast<int>(canvasY), 0, ScreenHeight - 1));
  } else {
    // The text screen's 640 x 400 picture: driver x is its column of
    // pixels, driver y half its row.
    r.x = static_cast<int16_t>(std::clamp(static_cast<int>(canvasX), 0, 639));
    // Halving maps rows 0 to 399 onto 0 to 199, so rows 398 and 399 both give 199.
    r.y = static_cast<int16_t>(std::clamp(static_cast<int>(canvasY) / 2, 0, 199));
  }
  return r;
}

PointerPicture PointerPictureOf(const PointerShape& shape) {
  constexpr uint32_t Black = 0xFF000000, White = 0xFFFFFFFF, Clear = 0;
  PointerPicture picture{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The highest bit of a mask word is the leftmost pixel: x = 0 reads bit 15.
      const int bit = 15 - x;
      const bool screen = (shape.screenMask[y] >> bit) & 1;
      const bool cursor = (shape.cursorMask[y] >> bit) & 1;
      // With the screen bit set and the cursor bit clear, the pixel is transparent; with only the
      // cursor bit set it is white, and with neither it is black.
      picture[y * 16 + x] = screen ? (cursor ? Black : Clear) : (cursor ? White : Black);
    }
  return picture;
}

// The screen mask is not consulted, so a shape that would draw only black still counts as empty.
bool IsEmptyPointer(const PointerShape& shape) {
  return std::all_of(shape.cursorMask.begin(), shape.cursorMask.end(), [](uint16_t w) { return w == 0; });
}

}  // namespace platform
