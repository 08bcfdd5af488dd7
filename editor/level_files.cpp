// Loading and saving a level: the dialogues on the text screen with the
// old program's prompts and messages, and the lines that tell a missing
// file, a damaged file or a failure of the file system.
#include <string>
#include <vector>

#include "editor/dialogues.h"
#include "editor/level_listing.h"
#include "editor/screen.h"
#include "level/names.h"
#include "level/pair.h"
#include "platform/console.h"
#include "services/mouse.h"
#include "text/panel.h"

namespace editor {
namespace {

using platform::LineEnd;
using platform::PrintText;

// Blanks typed before or after a name are never part of it.
std::string Trimmed(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

void Line(Editor& editor, const std::string& text) { PrintText(editor.machine, text, LineEnd::Yes); }

constexpr char LoadPrompt[] = "Enter level to load (no extension!)";
constexpr char SavePrompt[] = "Save field to file (no extension !) ";

// The longest name is what the load prompt has room for on its row ("? "
// after the prompt, the last column kept for the cursor); the save takes
// no longer one, so that every level saved can be typed at loading.
static_assert(MaxLevelName == platform::TextColumns - 1 - (sizeof(LoadPrompt) - 1 + 2));

void CancelLoad(Editor& editor) {
  Line(editor, "");
  platform::Beep(editor.machine);
  Line(editor, "Loading field canceled. Press any key..");
  platform::WaitKeyPress(editor.machine);
  RestoreEditorScreen(editor);
}

void InterruptSave(Editor& editor) {
  Line(editor, "");
  Line(editor, "Saving field interrupted. Press any key.");
  platform::Beep(editor.machine);
  platform::WaitKeyPress(editor.machine);
  RestoreEditorScreen(editor);
}

// The refusal of one file of the pair in the dialogue's own lines; the
// damage itself in the level library's words.
void TellRefusal(Editor& editor, const std::string& file, const PairRefusal& refusal) {
  Line(editor, "");
  switch (refusal.kind) {
    case PairRefusal::Kind::Missing:
      Line(editor, "There is no level file " + file + ".");
      break;
    case PairRefusal::Kind::Damaged:
      Line(editor, file + " is damaged and was not loaded:");
      Line(editor, Describe(refusal.damage) + ".");
      break;
    case PairRefusal::Kind::Unreadable:
    case PairRefusal::Kind::Unnamable:
      Line(editor, file + " can't be read: " + refusal.reason);
      break;
  }
}

// Waits for y or n (either case); every other key is taken and ignored.
char AskYesNo(Editor& editor) {
  for (;;) {
    const platform::KeyPress key = platform::ReadKeyWait(editor.machine);
    if (key.Is('y') || key.Is('Y')) return 'y';
    if (key.Is('n') || key.Is('N')) return 'n';
  }
}

}  // namespace

void LoadLevel(Editor& editor) {
  platform::Machine& machine = editor.machine;
  platform::SetTextMode(machine);
  ListLevelFiles(machine, editor.files, machine.workFolder);
  const std::string name = Trimmed(platform::InputLine(machine, LoadPrompt, platform::QuestionMark::Yes, MaxLevelName));
  if (name.empty()) return CancelLoad(editor);
  if (const std::string refusal = LevelNameRefusal(name); !refusal.empty()) {
    Line(editor, "");
    Line(editor, refusal);
    return CancelLoad(editor);
  }

  // The files as they are spelt in the folder: the editor writes lower
  // case, old PCs wrote "LEVEL1.LVL". Both are read and checked before
  // anything changes, and a read never creates a file.
  const PairNames spelt = FindLevelPair(editor.files, machine.workFolder, name);
  const auto field = LoadLevelFile(editor.files, platform::InWorkFolder(machine, spelt.level));
  if (!field) {
    TellRefusal(editor, spelt.level, field.error());
    return CancelLoad(editor);
  }

  PrintText(machine, "Do you wish to load the creature datafile of this level too (y/n)", LineEnd::No);
  const char answer = AskYesNo(editor);
  Line(editor, "");
  if (answer == 'y') {
    const auto creatures = LoadCreatureFile(editor.files, platform::InWorkFolder(machine, spelt.creatures));
    if (!creatures && creatures.error().kind == PairRefusal::Kind::Missing) {
      // The grid is still loaded; the creatures stay as they were.
      Line(editor, "There is no creature file " + spelt.creatures + "; the creatures stay as they were.");
    } else if (!creatures) {
      TellRefusal(editor, spelt.creatures, creatures.error());
      return CancelLoad(editor);
    } else {
      // Records past the new count keep what they held before.
      SetCreatures(editor.state.level.creatures, *creatures);
    }
  }
  editor.state.level.field = field.value();
  Line(editor, "Loading field completed. Press any key ..");
  platform::WaitKeyPress(machine);
  RestoreEditorScreen(editor);
}

void SaveLevel(Editor& editor) {
  platform::Machine& machine = editor.machine;
  if (!HasMombak(editor.state.level.creatures)) {
    // The pointer is hidden while the box is drawn, so that moving it away
    // afterwards does not put back the pixels that were under it.
    services::MouseHide(machine);
    text::MessageBox(machine, editor.font, 50, 90, "THERE'S NO MOMBAK IN YOUR FIELD !", 0);
    services::MouseShow(machine);
    platform::Beep(machine);
    platform::WaitKeyPress(machine);
    RedrawScreen(editor);
    return;
  }

  platform::SetTextMode(machine);
  const std::string name = Trimmed(platform::InputLine(machine, SavePrompt, platform::QuestionMark::No, MaxLevelName));
  if (name.empty()) return InterruptSave(editor);
  if (const std::string refusal = LevelNameRefusal(name); !refusal.empty()) {
    Line(editor, "");
    Line(editor, refusal);
    return InterruptSave(editor);
  }

  const auto saved = SaveLevelPair(editor.files, machine.workFolder, name, editor.state.level);
  if (!saved) {
    Line(editor, "");
    Line(editor, saved.error().file + " could not be written: " + saved.error().reason);
    return InterruptSave(editor);
  }
  Line(editor, "");
  Line(editor, "Saving field completed. Press any key.");
  platform::WaitKeyPress(machine);
  RestoreEditorScreen(editor);
}

}  // namespace editor
