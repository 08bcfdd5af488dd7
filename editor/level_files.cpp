// Loading and saving a level: the dialogues on the text screen with the
// old program's prompts and messages, and the lines that tell a missing
// file, a damaged file or a failure of the file system.
#include <string>
#include <vector>

#include "editor/dialogues.h"
#include "editor/level_listing.h"
#include "editor/screen.h"
#include "level/format.h"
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

void TellDamage(Editor& editor, const std::string& file, const FormatError& error) {
  Line(editor, "");
  Line(editor, file + " is damaged and was not loaded:");
  Line(editor, Describe(error) + ".");
}

void TellUnreadable(Editor& editor, const std::string& file, const std::string& reason) {
  Line(editor, "");
  Line(editor, file + " can't be read: " + reason);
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
  // case, old PCs wrote "LEVEL1.LVL". A folder that cannot be listed is told
  // by the read of the name as typed.
  const auto listed = services::ListFolder(editor.files, machine.workFolder);
  const std::vector<std::string> names = listed ? *listed : std::vector<std::string>{};
  auto spelt = [&](const std::string& extension) {
    return FindLevelFile(names, name, extension).value_or(name + extension);
  };

  // Both files are read and checked before anything changes, and a read
  // never creates a file.
  const std::string levelName = spelt(".lvl");
  const auto levelRead =
      services::ReadWholeFile(editor.files, platform::InWorkFolder(machine, levelName), LevelFileBytes);
  if (!levelRead && levelRead.error().missing) {
    Line(editor, "");
    Line(editor, "There is no level file " + levelName + ".");
    return CancelLoad(editor);
  }
  if (!levelRead) {
    TellUnreadable(editor, levelName, levelRead.error().reason);
    return CancelLoad(editor);
  }
  const auto field = DecodeLevel(*levelRead);
  if (!field) {
    TellDamage(editor, levelName, field.error());
    return CancelLoad(editor);
  }

  PrintText(machine, "Do you wish to load the creature datafile of this level too (y/n)", LineEnd::No);
  const char answer = AskYesNo(editor);
  Line(editor, "");
  if (answer == 'y') {
    const std::string creatureName = spelt(".cre");
    const auto creatureRead = services::ReadWholeFile(editor.files, platform::InWorkFolder(machine, creatureName),
                                                      CreatureFileBytes(MaxCreatures));
    if (!creatureRead && creatureRead.error().missing) {
      // The grid is still loaded; the creatures stay as they were.
      Line(editor, "There is no creature file " + creatureName + "; the creatures stay as they were.");
    } else if (!creatureRead) {
      TellUnreadable(editor, creatureName, creatureRead.error().reason);
      return CancelLoad(editor);
    } else {
      const auto creatures = DecodeCreatures(*creatureRead);
      if (!creatures) {
        TellDamage(editor, creatureName, creatures.error());
        return CancelLoad(editor);
      }
      // Records past the new count keep what they held before.
      CreatureTable& table = editor.state.level.creatures;
      table.count = static_cast<int16_t>(creatures.value().size());
      for (size_t i = 0; i < creatures.value().size(); ++i)
        table.Record(static_cast<int>(i) + 1) = creatures.value()[i];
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
