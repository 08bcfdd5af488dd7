// The command table, and New, Test, Help and Quit.
#include "editor/commands.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "editor/analysis_view.h"
#include "editor/data_files.h"
#include "editor/dialogues.h"
#include "editor/images.h"
#include "editor/pointer.h"
#include "editor/screen.h"
#include "editor/screen_layout.h"
#include "platform/console.h"
#include "services/data_lookup.h"
#include "services/drawing.h"
#include "services/mouse.h"
#include "text/document_viewer.h"

namespace editor {

namespace {

constexpr int16_t TestBackground = 24;

// The menu's items in their order, then the keys that only the keyboard
// has. CHANGE is C on the keyboard though its menu item says X, as the old
// program had it. A, the level analysis, is ours: the old program left the
// letter unused.
constexpr std::array<CommandEntry, 10> CommandTable = {{
    {Command::New, 'N', "NEW     <N>", MenuArea::PutBack},
    {Command::Load, 'L', "LOAD    <L>", MenuArea::Keep},
    {Command::Save, 'S', "SAVE    <S>", MenuArea::Keep},
    {Command::Test, 'T', "TEST    <T>", MenuArea::Keep},
    {Command::Change, 'C', "CHANGE  <X>", MenuArea::PutBack},
    {Command::Quit, 'Q', "QUIT    <Q>", MenuArea::Keep},
    {Command::Help, 'H', "HELP    <H>", MenuArea::Keep},
    {Command::SwitchMode, 'M', nullptr, MenuArea::Keep},
    {Command::ChooseBlock, 'B', nullptr, MenuArea::Keep},
    {Command::Analyse, 'A', nullptr, MenuArea::Keep},
}};

}  // namespace

std::span<const CommandEntry> Commands() { return CommandTable; }

const std::string& MenuText() {
  static const std::string text = [] {
    std::string joined;
    for (const CommandEntry& entry : CommandTable) {
      if (entry.menu == nullptr) continue;
      if (!joined.empty()) joined += '`';
      joined += entry.menu;
    }
    return joined;
  }();
  return text;
}

std::optional<Command> CommandForKey(const platform::KeyPress& key) {
  // The whole key is compared: an extended key matches no letter, whatever
  // its scan code.
  if (key.Extended()) return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key.character)));
  for (const CommandEntry& entry : CommandTable)
    if (entry.key == letter) return entry.command;
  return std::nullopt;
}

std::optional<Command> CommandForMenuItem(int item) {
  int n = 0;
  for (const CommandEntry& entry : CommandTable)
    if (entry.menu != nullptr && ++n == item) return entry.command;
  return std::nullopt;
}

void RunCommand(Editor& editor, Command command) {
  switch (command) {
    case Command::New:
      return NewField(editor);
    case Command::Load:
      return LoadLevel(editor);
    case Command::Save:
      return SaveLevel(editor);
    case Command::Test:
      return TestView(editor);
    case Command::Change:
      return ConvertBlocks(editor);
    case Command::Quit:
      QuitEditor(editor);
    case Command::Help:
      return ShowHelp(editor);
    case Command::SwitchMode:
      return SwitchMode(editor);
    case Command::ChooseBlock:
      return AskForBlock(editor);
    case Command::Analyse:
      return AnalysisView(editor);
  }
}

void SwitchMode(Editor& editor) {
  editor.state.mode = editor.state.mode == PlacingMode::Blocks ? PlacingMode::Creatures : PlacingMode::Blocks;
  RedrawScreen(editor);
}

void NewField(Editor& editor) {
  services::MouseHide(editor.machine);
  // The creatures stay, now on an empty grid.
  editor.state.level.field.cells().fill(0);
  RedrawScreen(editor);
  services::MouseShow(editor.machine);
}

void DrawTestView(Editor& editor) {
  platform::Machine& machine = editor.machine;
  const EditorState& state = editor.state;
  services::FillRect(machine.display, 0, 0, 320, 200, TestBackground);
  for (int row = FirstRow; row <= LastRow; ++row) {
    for (int column = FirstColumn; column <= LastColumn; ++column) {
      int16_t block = state.level.field.At(column, row);
      if (block <= 0 || !IsBlock(block)) continue;
      CellPoint origin = CellOrigin(column, row);
      services::PutImage(machine.display, origin.x, origin.y, services::ConstImage(state.blockImages.Picture(block)));
    }
  }
  for (int i = 1; i <= state.level.creatures.count && i <= MaxCreatures; ++i) {
    const CreatureRecord& record = state.level.creatures.Record(i);
    if (record.type < 1 || record.type > CreatureTypes) continue;
    CellPoint origin = CellOrigin(record.column, record.row);
    services::PutImageTransparent(machine.display, origin.x, origin.y,
                                  services::ConstImage(state.creatureImages.Picture(1, record.type)));
  }
}

void TestView(Editor& editor) {
  platform::Machine& machine = editor.machine;

  services::MouseHide(machine);
  DrawTestView(editor);

  ShowUntilKeyOrPress(editor);
}

void AnalysisView(Editor& editor) {
  services::MouseHide(editor.machine);
  const level::Analysis analysis = level::Analyse(editor.state.level);
  DrawTestView(editor);
  DrawAnalysisOverlay(editor, analysis);
  DrawAnalysisSummary(editor, analysis);
  ShowUntilKeyOrPress(editor);
}

void ShowHelp(Editor& editor) {
  platform::Machine& machine = editor.machine;
  platform::SetTextMode(machine);
  text::ViewDocument(machine, editor.files, services::FindDataFile(editor.files, machine, "mbklvls.doc"));
  platform::SetGraphicsMode(machine);
  // A palette file that has become unreadable keeps the colours last read.
  (void)LoadPalette(editor);
  // The old program redrew before it reset the mouse here, unlike the other
  // returns from the text screen; we keep that order.
  RedrawScreen(editor);
  services::MouseReset(machine);
  services::MouseShow(machine);
}

void QuitEditor(Editor& editor) {
  platform::SetTextMode(editor.machine);
  platform::EndProgram(0);
}

}  // namespace editor
