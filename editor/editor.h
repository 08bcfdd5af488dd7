// The editor: the machine it runs on, the files it reaches, its state and
// its font. One Editor per run; a test builds a fresh one, with a file
// system of its own when it wants a file operation to fail.
#pragma once

#include <optional>

#include "editor/state.h"
#include "level/history.h"
#include "platform/machine.h"
#include "services/file_system.h"
#include "text/font.h"

namespace editor {

enum class HistoryMove { Undo, Redo };

struct Editor {
  Editor(platform::Machine& m, services::FileSystem& f) : machine(m), files(f) {}
  platform::Machine& machine;
  services::FileSystem& files;
  EditorState state;
  // The steps of the level that Ctrl+Z takes back; at start-up, of the
  // empty level.
  level::History history;
  // Ctrl+Z or Ctrl+Y read while a button was held, done at the first pass
  // that reads none (editor/undo.h).
  std::optional<HistoryMove> waitingMove;
  text::Font font;
  // The colours last read from "MAIN.PAL", kept so that a palette file that
  // cannot be read on a later return from the text screen changes nothing.
  std::optional<platform::Palette> lastPalette;
};

}  // namespace editor
