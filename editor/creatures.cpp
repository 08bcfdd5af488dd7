#include "editor/creatures.h"

#include <string>
#include <utility>

#include "editor/screen.h"
#include "editor/screen_layout.h"
#include "platform/console.h"
#include "services/drawing.h"
#include "services/mouse.h"
#include "text/panel.h"

namespace editor {

namespace {

// The old program wrote the limit with a leading blank; the texts are its own.
const std::string TableFullText =
    "NO MORE CREATURES THEN " + std::to_string(MaxCreatures) + " ARE ALOWED IN 1 LEVEL``   PRESS ANY KEY TO CONTINUE";
const std::string SecondMombakText =
    "THERE CAN ONLY BE 1 MOMBAK IN THE GAME`(ERASING IS DONE BY PRESSING RIGHT`MOUSE BUTTON, WHILE POINTING AT "
    "MOMBAK)``       PRESS ANY KEY TO CONTINUE";

// Beeps, shows the message and waits for a key (consumed); mouse buttons
// don't end the wait, and the clicks made during it are dropped with it
// (the old program read no mouse then, and they did nothing). The pointer
// is already hidden.
void Refuse(Editor& editor, int16_t x, int16_t y, const std::string& message) {
  platform::Beep(editor.machine);
  text::MessageBox(editor.machine, editor.font, x, y, message, text::Raised);
  platform::ReadKeyWait(editor.machine);
  services::MouseShow(editor.machine);
  RedrawScreen(editor);
}

}  // namespace

PlacementOutcome PlaceCreature(Editor& editor, int16_t column, int16_t row) {
  CreatureTable& creatures = editor.state.level.creatures;
  int16_t type = editor.state.currentCreature;

  services::MouseHide(editor.machine);
  if (creatures.count + 1 > MaxCreatures) {
    Refuse(editor, 15, 80, TableFullText);
    return PlacementOutcome::Refused;
  }
  if (type == Mombak && HasMombak(creatures)) {
    Refuse(editor, 35, 70, SecondMombakText);
    return PlacementOutcome::Refused;
  }

  ++creatures.count;
  CellPoint origin = CellOrigin(column, row);
  services::PutImageTransparent(editor.machine.display, origin.x, origin.y,
                                services::ConstImage(editor.state.creatureImages.Picture(1, type)));
  creatures.Record(creatures.count) = CreatureRecord{true, type, column, row};
  // A new MOMBAK goes to the front; the creature that was first goes last.
  if (type == Mombak && creatures.Record(1).type != Mombak)
    std::swap(creatures.Record(1), creatures.Record(creatures.count));
  services::MouseShow(editor.machine);
  return PlacementOutcome::Placed;
}

RemovalOutcome RemoveCreatureAt(Editor& editor, int16_t column, int16_t row) {
  CreatureTable& creatures = editor.state.level.creatures;
  int found = 0;
  for (int i = 1; i <= creatures.count; ++i) {
    if (creatures.Record(i).column == column && creatures.Record(i).row == row) {
      found = i;
      break;
    }
  }
  if (found == 0) return RemovalOutcome::NoneFound;

  creatures.Record(found).inUse = false;
  RemovalOutcome outcome = RemovalOutcome::RemovedLast;
  if (found != creatures.count) {
    // The last creature fills the gap; the removed one lies beyond count.
    std::swap(creatures.Record(found), creatures.Record(creatures.count));
    outcome = RemovalOutcome::RemovedOther;
  }
  --creatures.count;
  RedrawScreen(editor);
  return outcome;
}

}  // namespace editor
