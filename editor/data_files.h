// The data files that are not built into the program: the sixteen picture
// files, the font and "MAIN.PAL", read through the editor's file system from
// the current folder or the data folders. Start-up reads them here, and so
// does every program that draws the editor's screens without its window.
#pragma once

#include "editor/editor.h"
#include "platform/result.h"

namespace editor {

// What start-up reads before the display is switched, in its order: the
// pictures, the font and a check of the palette file. Fails with one line
// naming the first file that is missing or unreadable and why.
platform::Status LoadDataFiles(Editor& editor);

enum class PictureSet {
  All,    // the sixteen files, as start-up reads them
  Drawn,  // the eight the screens draw from: the blocks and the first slot of
          // each creature type (the other slots are only the game's frames)
};

// Reads the picture files of the set. Fails with one line naming the file
// that is missing or unreadable and why.
platform::Status LoadImages(Editor& editor, PictureSet set = PictureSet::All);

// Reads "MAIN.PAL" into the colour registers; when it cannot be read the
// colours last read are set again, and the error says why.
platform::Status LoadPalette(Editor& editor);

// Whether "MAIN.PAL" can be read at all, checked before the display is
// switched: the error is one line naming it and why.
platform::Status CheckPaletteFile(Editor& editor);

}  // namespace editor
