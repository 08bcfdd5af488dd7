// Screen modes, console and keyboard operations of the PC, as the program
// uses them: mode switches, printing and line input at the text cursor (on
// the text screen, or in 8 x 8 cells on the graphics screen), key reads,
// the bell, outlines and lines, the end of the program, and the two helper
// screens that stand where a DOS program would have run a shell command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/machine.h"

namespace platform {

enum class LineEnd { No, Yes };
enum class QuestionMark { No, Yes };

void SetGraphicsMode(Machine& machine);
void SetTextMode(Machine& machine);

// Writes at the text cursor; with a line end the cursor goes to the start
// of the next line, scrolling at the bottom. Works in both modes.
void PrintText(Machine& machine, const std::string& text, LineEnd lineEnd);

// Rows and columns count from 1; also on the graphics screen.
void SetTextCursor(Machine& machine, int row, int column);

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
bool ParseInt16(const std::string& line, int16_t& value);

// Empty when no key waits; one character; or "\0" + scan code for an
// extended key. The key is consumed.
std::string ReadKeyNoWait(Machine& machine);
// Waits for a key and returns it as ReadKeyNoWait does, without echo.
std::string ReadKeyWait(Machine& machine);
// Returns at the next key-down after the call (a shift key included); the
// key stays queued, a shift key queuing nothing.
void WaitKeyPress(Machine& machine);

void Beep(Machine& machine);

// Outline of the rectangle with corners (x1, y1) and (x2, y2), both
// included; pixels off the screen are skipped.
void DrawBoxOutline(Machine& machine, int x1, int y1, int x2, int y2, int colour);
// A straight line with both end points; pixels off the screen are skipped.
void DrawLine(Machine& machine, int x1, int y1, int x2, int y2, int colour);

// Ends the program with the exit status (throws ProgramExit).
[[noreturn]] void EndProgram(int status);

// The level files of the current folder, sorted, printed in columns on the
// text screen at the cursor.
void ListLevelFiles(Machine& machine);

// A scrolling viewer of a text document on the text screen: arrows,
// Page Up/Down, Home/End; Esc or Q returns. A missing document is said in
// one line and any key returns.
void ViewDocument(Machine& machine, const std::filesystem::path& document);

}  // namespace platform
