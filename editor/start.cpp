// Start-up: the pictures, the font and the palette are read before the
// display is switched, so that a missing data file stops the program before
// any window shows.
#include "editor/start.h"

#include <cstdio>
#include <string>

#include "editor/commands.h"
#include "editor/data_files.h"
#include "editor/event_loop.h"
#include "platform/console.h"
#include "services/mouse.h"

namespace editor {

namespace {

[[noreturn]] void StopAtStartUp(const std::string& line) {
  // Through stdio, not iostreams: the streams would bring the locale's
  // facets into every program: a third of the page's code.
  std::fprintf(stderr, "mbkedit: %s\n", line.c_str());
  throw platform::ProgramExit{1};
}

}  // namespace

void StartUp(Editor& editor) {
  EditorState& state = editor.state;
  // The image arrays are zero-filled by their construction.
  state.mode = PlacingMode::Blocks;
  state.currentBlock = 1;
  state.currentCreature = Mombak;

  // The old program read the palette only after the switch and took a
  // missing file as all black; we refuse to start without it.
  if (auto loaded = LoadDataFiles(editor); !loaded) StopAtStartUp(loaded.error().message);

  platform::SetGraphicsMode(editor.machine);
  (void)LoadPalette(editor);  // just checked
  services::MouseReset(editor.machine);
  services::MouseShow(editor.machine);
  NewField(editor);
}

void Start(Editor& editor) {
  StartUp(editor);
  for (;;) RunEventPass(editor);
}

}  // namespace editor
