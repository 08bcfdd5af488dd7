// The editor's own drawing, on a machine without a window: the data files
// are read by the editor's own start-up loading, a level is drawn into the
// display memory by the test view or the editor screen, and the screen, or
// the tileset pictures, come out in the colours a screenshot shows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "editor/editor.h"
#include "level/level.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/result.h"
#include "services/file_system.h"

namespace mbklevel {

enum class View { Test, Editor, Analysis };

using Colours = std::array<std::array<uint8_t, 3>, 256>;

// width x height palette indices, row by row, and the palette's colours;
// with transparentZero, index 0 is fully transparent. Each pixel stands
// for scale x scale pixels of the picture's file: a screen scaled up is
// not made pixel by pixel, the PNG encoder repeats them.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  Colours colours{};
  bool transparentZero = false;
  int scale = 1;
};

// A picture whose pixels are kept elsewhere, as Picture describes them:
// the painter's screen as drawn (good until the next Draw), or a Picture's.
struct PictureView {
  int width = 0, height = 0;
  std::span<const uint8_t> pixels;
  const Colours* colours = nullptr;
  bool transparentZero = false;
  int scale = 1;
};
PictureView ViewOf(const Picture& picture);

// The two pictures of a map's tilesets: the 21 blocks side by side, and the
// first frame of each creature type with colour 0 transparent.
struct TilesetPictures {
  Picture blocks;
  Picture creatures;
};

class LevelPainter {
 public:
  // A painter of one view. Reads the data files that view draws with, as
  // the editor's start-up reads them, from the current folder and the data
  // folders: the pictures and "MAIN.PAL", and the font for the editor
  // screen alone (the test view and the analysis marks show no letter). The
  // error names the file that cannot be read.
  static platform::Result<std::unique_ptr<LevelPainter>> Create(services::FileSystem& files,
                                                                std::vector<std::filesystem::path> dataFolders,
                                                                View view);
  // The tileset pictures in the palette's colours. Only the pictures and
  // "MAIN.PAL" are read: no tileset shows a letter of the font.
  static platform::Result<TilesetPictures> PaintTilesets(services::FileSystem& files,
                                                         std::vector<std::filesystem::path> dataFolders);

  // Draws the level into the display memory in the painter's view: the
  // test view, the editor screen placing creatures (MOMBAK chosen in the
  // selector), or the test view with the level analysis over it, as the
  // editor's A shows it without its summary line.
  void Draw(const level::Level& level);
  // The screen as drawn, in the palette's colours, each pixel scale x
  // scale: the display memory itself, not a copy of its 64 KB, good until
  // the next Draw.
  PictureView Screen(int scale) const;

 private:
  enum class Font { Read, Left };
  LevelPainter(services::FileSystem& files, View view);
  static platform::Result<std::unique_ptr<LevelPainter>> Open(services::FileSystem& files,
                                                              std::vector<std::filesystem::path> dataFolders, View view,
                                                              Font font);
  // Pictures side by side (10 x 10 each) in the palette's colours; with
  // transparentZero, colour 0 is transparent.
  Picture Strip(std::span<const std::span<const uint8_t>> pictures, bool transparentZero) const;

  View view_;
  platform::HeadlessHost host_;
  platform::Machine machine_;
  editor::Editor editor_;
  // The palette as 8-bit RGB, scaled the way the window presents it.
  Colours colours_{};
};

}  // namespace mbklevel
