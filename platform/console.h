// Screen modes, console and keyboard operations of the PC, as the program
// uses them: mode switches, printing and line input at the text cursor (on
// the text screen, or in 8 x 8 cells on the graphics screen), key reads,
// the bell and the end of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/scan_codes.h"

namespace platform {

enum class LineEnd { No, Yes };
enum class QuestionMark { No, Yes };

void SetGraphicsMode(Machine& machine);
void SetTextMode(Machine& machine);

// Writes at the text cursor; with a line end the cursor goes to the start
// of the next line, scrolling at the bottom. Works in both modes.
void PrintText(Machine& machine, const std::string& text, LineEnd lineEnd);

// The cursor to the start of the next line, scrolling at the bottom.
void NewLine(Machine& machine);

// Rows and columns count from 1; also on the graphics screen.
void SetTextCursor(Machine& machine, int row, int column);
// The columns of a row at the cursor: 80 on the text screen, 40 on the
// graphics screen.
int CursorColumns(const Machine& machine);

// Shows the prompt (then "? " when asked), echoes what is typed (Backspace
// erases, Enter ends) and returns the line. Escape ends it empty, erasing
// what was typed. At most maxLength characters are taken (the bell sounds
// at the limit), and never more than the row holds. Throws whatever Poll
// throws.
std::string InputLine(Machine& machine, const std::string& prompt, QuestionMark question,
                      size_t maxLength = std::string::npos);

// As InputLine, read as a signed 16-bit whole number; a line that is not
// one (out of the 16-bit range included) is refused with a short line and
// asked for again.
int16_t InputNumber(Machine& machine, const std::string& prompt, QuestionMark question);

// Parses a whole signed 16-bit number, optional sign and blanks around it.
std::optional<int16_t> ParseInt16(const std::string& line);

// One key as read from the key buffer: the character it types, or 0 for
// an extended key (an arrow, a function key, Home ...), and its scan code.
// Compare the whole key: an extended key is no character, whatever its
// scan code.
struct KeyPress {
  char character = 0;
  uint8_t scanCode = 0;

  bool Extended() const { return character == 0; }
  // The character typed; an extended key types none.
  bool Is(char typed) const { return !Extended() && character == typed; }
  // The extended key of that scan code.
  bool IsExtended(uint8_t code) const { return Extended() && scanCode == code; }
  bool operator==(const KeyPress&) const = default;
};

// The key that waits, consumed, or nothing when none does.
std::optional<KeyPress> ReadKeyNoWait(Machine& machine);
// Waits for a key and returns it, consumed, without echo.
KeyPress ReadKeyWait(Machine& machine);
// Returns at the next key-down after the call (a shift key included); the
// key stays queued, a shift key queuing nothing.
void WaitKeyPress(Machine& machine);
// Both waits read no mouse: the clicks made during one were taken by
// nobody, and the mouse driver drops them when the wait ends
// (MouseDriver::DropUnread), so that none acts after it.

void Beep(Machine& machine);

// Ends the program with the exit status (throws ProgramExit).
[[noreturn]] void EndProgram(int status);

}  // namespace platform
