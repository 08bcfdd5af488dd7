// The commands of the editor, and the one table that gives each its key
// and its place in the pop-up menu.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "editor/editor.h"
#include "platform/console.h"

namespace editor {

enum class Command { New, Load, Save, Test, Change, Quit, Help, SwitchMode, ChooseBlock, Analyse };

// What the menu leaves on the screen before its command runs: commands
// that redraw the whole screen need nothing put back.
enum class MenuArea { Keep, PutBack };

struct CommandEntry {
  Command command;
  char key;          // the letter, upper case
  const char* menu;  // the menu item, or nullptr when the menu has none
  MenuArea area;
};

// In menu order first; the menu's items are the entries with a text.
std::span<const CommandEntry> Commands();
// The menu's text for the pop-up menu: items separated by "`".
const std::string& MenuText();
// The command of a key as read (the whole key, the letter in either case).
std::optional<Command> CommandForKey(const platform::KeyPress& key);
// The command of the n-th menu item (1-based).
std::optional<Command> CommandForMenuItem(int item);

void RunCommand(Editor& editor, Command command);

void NewField(Editor& editor);
void SwitchMode(Editor& editor);
// The test view's picture alone: colour 24, the blocks (0 left empty) and
// the creatures in record order, into the display memory. It neither polls
// nor touches the pointer, so a program without input can draw it.
void DrawTestView(Editor& editor);
// The test view: drawn, then shown until a key or a new press ends it.
void TestView(Editor& editor);
// The test view with the level analysis over it and its summary below:
// shown as the test view is.
void AnalysisView(Editor& editor);
void ShowHelp(Editor& editor);
[[noreturn]] void QuitEditor(Editor& editor);

}  // namespace editor
