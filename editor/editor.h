// The editor: its state, the machine it runs on and its font, and every
// command it offers. One Editor per run; a test builds a fresh one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editor/state.h"
#include "platform/machine.h"
#include "text/font.h"

namespace editor {

struct Editor {
  explicit Editor(platform::Machine& m) : machine(m) {}
  platform::Machine& machine;
  EditorState state;
  text::Font font;
  // The colours last read from "MAIN.PAL", kept so that a palette file that
  // cannot be read on a later return from the text screen changes nothing.
  std::optional<platform::Palette> lastPalette;
};

// ---- start-up and the event loop ----
// Runs start-up, then event passes until the program ends (ProgramExit).
[[noreturn]] void Start(Editor& editor);
// Start-up alone: pictures, font, graphics screen, palette, mouse, New.
// A missing data file ends the program with status 1 and one line naming it.
void StartUp(Editor& editor);
void RunEventPass(Editor& editor);
// Polls until no button is held; returns the last position read.
Cell WaitForButtonRelease(Editor& editor, int16_t& x, int16_t& y);

// ---- screen ----
void RedrawScreen(Editor& editor);
void OutlineBlockSelector(Editor& editor, int16_t block, int16_t colour);
void OutlineCreatureSelector(Editor& editor, int16_t type, int16_t colour);
// Back from the text screen: graphics mode, palette, mouse reset and show,
// full redraw.
void RestoreEditorScreen(Editor& editor);

// ---- painting ----
void PaintCell(Editor& editor, int16_t column, int16_t row);
void JoinBorderLines(Editor& editor, int16_t column, int16_t row);
// Indexed by the neighbour mask: up 1, right 2, down 4, left 8.
extern const int16_t BorderShapeTable[16];

// ---- creatures ----
enum class RemovalOutcome { NoneFound, RemovedLast, RemovedOther };
void PlaceCreature(Editor& editor, int16_t column, int16_t row);
RemovalOutcome RemoveCreatureAt(Editor& editor, int16_t column, int16_t row);

// ---- block information and conversion ----
void ShowBlockInfo(Editor& editor, int16_t block);
void ConvertBlocks(Editor& editor);

// ---- level and creature files ----
void LoadLevel(Editor& editor);
void SaveLevel(Editor& editor);

// ---- pictures and palette ----
// Reads the sixteen picture files. Returns an empty string, or one line
// naming the file that is missing or unreadable and why.
std::string LoadImages(Editor& editor);
// Reads "MAIN.PAL" into the colour registers; when it cannot be read the
// colours last read are set again. Returns false when it could not be read.
bool LoadPalette(Editor& editor);

// ---- commands ----
void NewField(Editor& editor);
void TestView(Editor& editor);
void ShowHelp(Editor& editor);
[[noreturn]] void QuitEditor(Editor& editor);

}  // namespace editor
