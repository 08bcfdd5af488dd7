// The picture files and the palette file, none of which is built into the
// program.
#include "editor/images.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "editor/editor.h"
#include "services/drawing.h"
#include "services/palette.h"

namespace editor {

namespace {

struct PictureFile {
  const char* name;
  int slot;  // 0: the block pictures; otherwise the creature slot
};

// Read in this order, one file after the other; "en7.blk" holds two slots.
constexpr std::array<PictureFile, 16> PictureFiles = {{
    {"blocks10.blk", 0},
    {"mombak1A.blk", 1},
    {"mombak1B.blk", 17},
    {"en2.blk", 2},
    {"en2x.blk", 10},
    {"en3.blk", 3},
    {"en3x.blk", 11},
    {"en4.blk", 4},
    {"en4x.blk", 12},
    {"en5a.blk", 5},
    {"en5ax.blk", 13},
    {"en5b.blk", 21},
    {"en5bx.blk", 29},
    {"en6.blk", 6},
    {"en6x.blk", 14},
    {"en7.blk", 7},
}};
constexpr int SecondEn7Slot = 23;

// A picture whose size does not fit its 104-byte slot would make drawing
// read past the slot; the old program trusted the files.
bool FitsSlot(std::span<const uint8_t> slot) {
  services::ConstImage image(slot);
  return image.width() >= 0 && image.width() <= 10 && image.height() >= 0 && image.height() <= 10;
}

std::string CheckPictures(const char* name, std::span<const uint8_t> bytes) {
  for (size_t k = 0; k * PictureBytes < bytes.size(); ++k) {
    if (!FitsSlot(bytes.subspan(k * PictureBytes, PictureBytes))) {
      services::ConstImage image(bytes.subspan(k * PictureBytes, PictureBytes));
      return std::string(name) + ": picture " + std::to_string(k) + " is " + std::to_string(image.width()) + " x " +
             std::to_string(image.height()) + ", not 10 x 10";
    }
  }
  return {};
}

// The palette file as stored: a short file gives 0 for every missing byte.
services::Result<platform::Palette> ReadPaletteFile(Editor& editor) {
  auto read = services::ReadWholeFile(editor.files, platform::FindDataFile(editor.machine, "MAIN.PAL"), 768);
  if (!read) return services::Fail(services::Error{"MAIN.PAL: " + read.error().reason});
  std::array<uint8_t, 768> bytes{};
  std::copy(read->begin(), read->end(), bytes.begin());
  platform::Palette palette;
  for (int i = 0; i < 256; ++i) palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return palette;
}

void ApplyPalette(platform::Machine& machine, const platform::Palette& palette) {
  for (int i = 0; i < 256; ++i)
    services::SetPaletteEntry(machine, static_cast<int16_t>(i), palette[i].r, palette[i].g, palette[i].b);
}

}  // namespace

services::Status LoadImages(Editor& editor) {
  platform::Machine& machine = editor.machine;
  EditorState& state = editor.state;
  for (const PictureFile& file : PictureFiles) {
    // "en7.blk" holds two slots: the second continues where the first ends.
    std::span<uint8_t> first =
        file.slot == 0 ? std::span<uint8_t>(state.blockImages.bytes) : state.creatureImages.Slot(file.slot);
    std::span<uint8_t> second = file.slot == 7 ? state.creatureImages.Slot(SecondEn7Slot) : std::span<uint8_t>();
    auto read =
        services::ReadWholeFile(editor.files, platform::FindDataFile(machine, file.name), first.size() + second.size());
    if (!read) return services::Fail(services::Error{std::string(file.name) + ": " + read.error().reason});
    // A short file fills only the slots it reaches; the rest keep their bytes.
    const std::span<const uint8_t> bytes = *read;
    const size_t inFirst = std::min(bytes.size(), first.size());
    std::copy_n(bytes.begin(), inFirst, first.begin());
    std::copy(bytes.begin() + inFirst, bytes.end(), second.begin());
    for (std::span<uint8_t> slot : {first, second})
      if (std::string fault = CheckPictures(file.name, slot); !fault.empty())
        return services::Fail(services::Error{fault});
  }
  return {};
}

services::Status CheckPaletteFile(Editor& editor) {
  auto palette = ReadPaletteFile(editor);
  if (!palette) return services::Fail(palette.error());
  return {};
}

services::Status LoadPalette(Editor& editor) {
  auto palette = ReadPaletteFile(editor);
  if (palette) {
    editor.lastPalette = *palette;
    ApplyPalette(editor.machine, *palette);
    return {};
  }
  // The mode switch has just reset the colours; the ones last read are
  // better than the defaults.
  if (editor.lastPalette) ApplyPalette(editor.machine, *editor.lastPalette);
  return services::Fail(palette.error());
}

}  // namespace editor
