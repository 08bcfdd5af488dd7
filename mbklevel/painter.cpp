/*
 * Paints levels and tileset strips by running the editor's own drawing code on a machine held
 * inside the painter. Create and PaintTilesets both go through Open, which loads pictures, perhaps
 * the font, and the palette, so a painter is handed out only when loading succeeded. Draw puts a
 * level into the editor's state and redraws the machine's display; Screen is a view of that same
 * display, so it has to be taken after a Draw and changes with the next one. Pixels stay palette
 * indexes, with the colour table carried beside them.
 */
#include "mbklevel/painter.h"

#include <algorithm>

#include "editor/analysis_view.h"
#include "editor/commands.h"
#include "editor/data_files.h"
#include "editor/screen.h"
#include "platform/console.h"
#include "platform/present.h"
#include "services/drawing.h"
#include "text/font.h"

namespace mbklevel {

// Members are built in the order the class declares them, not the order here: host_ must come
// before machine_, and machine_ before editor_.
LevelPainter::LevelPainter(services::FileSystem& files, View view)
    : view_(view), machine_(host_), editor_(machine_, files) {}

platform::Result<std::unique_ptr<LevelPainter>> LevelPainter::Open(services::FileSystem& files,
                                                                   std::vector<std::filesystem::path> dataFolders,
                                                                   View view, Font font) {
  std::unique_ptr<LevelPainter> painter(new LevelPainter(files, view));
  editor::Editor& editor = painter->editor_;
  editor.machine.dataFolders = std::move(dataFolders);
  // In the order of the editor's start-up, but "MAIN.PAL" read once, into
  // the colour registers, instead of checked and then read.
  // Only the pictures drawn: the blocks and the first slot of each
  // creature type, half the files.
  if (auto images = editor::LoadImages(editor, editor::PictureSet::Drawn); !images)
    return platform::Fail(images.error());
  if (font == Font::Read) {
    if (auto loaded = text::LoadFont(editor.machine, editor.files, editor.font, "scr13"); !loaded)
      return platform::Fail(loaded.error());
  }
  platform::SetGraphicsMode(editor.machine);
  if (auto palette = editor::LoadPalette(editor); !palette) return platform::Fail(palette.error());
  // The table is copied once, after the palette is loaded; Screen and Strip use this copy and not
  // the machine's registers.
  for (int i = 0; i < 256; ++i) {
    const platform::Rgb& c = editor.machine.palette[i];
    painter->colours_[i] = {platform::Expand6(c.r), platform::Expand6(c.g), platform::Expand6(c.b)};
  }
  return painter;
}

platform::Result<std::unique_ptr<LevelPainter>> LevelPainter::Create(services::FileSystem& files,
                                                                     std::vector<std::filesystem::path> dataFolders,
                                                                     View view) {
  return Open(files, std::move(dataFolders), view, view == View::Editor ? Font::Read : Font::Left);
}

platform::Result<TilesetPictures> LevelPainter::PaintTilesets(services::FileSystem& files,
                                                              std::vector<std::filesystem::path> dataFolders) {
  auto painter = Open(files, std::move(dataFolders), View::Test, Font::Left);
  if (!painter) return platform::Fail(painter.error());
  const editor::EditorState& state = (*painter)->editor_.state;
  std::vector<std::span<const uint8_t>> blocks, creatures;
  // The position in a strip follows the loop: block 0 comes first, but creature types count from
  // 1, so type 3 is the third tile, at index 2.
  for (int block = 0; block < level::BlockCount; ++block) blocks.push_back(state.blockImages.Picture(block));
  for (int type = 1; type <= level::CreatureTypes; ++type) creatures.push_back(state.creatureImages.Picture(1, type));
  return TilesetPictures{(*painter)->Strip(blocks, false), (*painter)->Strip(creatures, true)};
}

void LevelPainter::Draw(const level::Level& level) {
  editor_.state.level = level;
  if (view_ == View::Test) {
    editor::DrawTestView(editor_);
  } else if (view_ == View::Analysis) {
    // The overlay is drawn on top of the test view, so it has to come second.
    editor::DrawTestView(editor_);
    editor::DrawAnalysisOverlay(editor_, level::Analyse(level));
  } else {
    // Set on every call, so that the menu state in the picture does not depend on what was drawn
    // before.
    editor_.state.mode = editor::PlacingMode::Creatures;
    editor_.state.currentCreature = level::Mombak;
    editor::RedrawScreen(editor_);
  }
}

// The result points at the picture's own colour table, so the picture must outlive the view.
PictureView ViewOf(const Picture& picture) {
  return {picture.width, picture.height, picture.pixels, &picture.colours, picture.transparentZero, picture.scale};
}

PictureView LevelPainter::Screen(int scale) const {
  return {platform::ScreenWidth,
          platform::ScreenHeight,
          std::span<const uint8_t>(&*machine_.display.begin(), platform::VisibleBytes),
          &colours_,
          false,
          scale};
}

Picture LevelPainter::Strip(std::span<const std::span<const uint8_t>> pictures, bool transparentZero) const {
  Picture strip{10 * static_cast<int>(pictures.size()), 10, {}, colours_, transparentZero};
  // A picture smaller than 10 by 10 leaves zeros around it, which are see-through when
  // transparentZero is set.
  strip.pixels.assign(static_cast<size_t>(strip.width) * strip.height, 0);
  for (size_t k = 0; k < pictures.size(); ++k) {
    services::ConstImage image(pictures[k]);
    // Larger pictures are cut to their top left 10 by 10. In a strip of 5, 50 pixels wide, pixel x
    // 3, y 2 of picture 4 goes to 2 * 50 + 40 + 3 = 143.
    for (int y = 0; y < 10 && y < image.height(); ++y)
      for (int x = 0; x < 10 && x < image.width(); ++x)
        strip.pixels[static_cast<size_t>(y) * strip.width + 10 * k + x] = image.pixels()[y * image.width() + x];
  }
  return strip;
}

}  // namespace mbklevel
