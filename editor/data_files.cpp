// The picture files, the font and the palette file.
#include "editor/data_files.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "editor/images.h"
#include "services/data_lookup.h"
#include "services/drawing.h"
#include "services/palette.h"
#include "text/font.h"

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

// Every record of a picture file is a 10 x 10 picture: a size that does
// not fit its 104-byte slot would make drawing read past the slot, and one
// that fits but is smaller would show as a blank or a part of a picture.
std::string CheckPictures(const char* name, std::span<const uint8_t> bytes) {
  for (size_t k = 0; k * PictureBytes < bytes.size(); ++k) {
    services::ConstImage image(bytes.subspan(k * PictureBytes, PictureBytes));
    if (image.width() != 10 || image.height() != 10)
      return std::string(name) + ": picture " + std::to_string(k) + " is " + std::to_string(image.width()) + " x " +
             std::to_string(image.height()) + ", not 10 x 10";
  }
  return {};
}

constexpr size_t PaletteBytes = 768;

// The palette file: 256 entries of three 6-bit components, exactly.
platform::Result<platform::Palette> ReadPaletteFile(Editor& editor) {
  auto read = services::ReadWholeFile(editor.files, services::FindDataFile(editor.files, editor.machine, "MAIN.PAL"),
                                      PaletteBytes, services::Excess::Refuse);
  if (!read) return platform::Fail(platform::Error{"MAIN.PAL: " + read.error().reason});
  const std::vector<uint8_t>& bytes = *read;
  if (bytes.size() != PaletteBytes)
    return platform::Fail(
        platform::Error{"MAIN.PAL: it is " + std::to_string(bytes.size()) + " bytes long, and 256 colours need 768"});
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] > 63)
      return platform::Fail(platform::Error{"MAIN.PAL: byte " + std::to_string(i) + " holds " +
                                            std::to_string(bytes[i]) + ", colour components go from 0 to 63"});
  platform::Palette palette;
  for (int i = 0; i < 256; ++i) palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return palette;
}

void ApplyPalette(platform::Machine& machine, const platform::Palette& palette) {
  for (int i = 0; i < 256; ++i)
    services::SetPaletteEntry(machine, static_cast<int16_t>(i), palette[i].r, palette[i].g, palette[i].b);
}

}  // namespace

platform::Status LoadDataFiles(Editor& editor) {
  if (auto images = LoadImages(editor); !images) return images;
  if (auto font = text::LoadFont(editor.machine, editor.files, editor.font, "scr13"); !font) return font;
  return CheckPaletteFile(editor);
}

platform::Status LoadImages(Editor& editor, PictureSet set) {
  platform::Machine& machine = editor.machine;
  EditorState& state = editor.state;
  std::vector<PictureFile> wanted;
  for (const PictureFile& file : PictureFiles)
    if (set == PictureSet::All || file.slot <= CreatureTypes) wanted.push_back(file);
  // Every file is read and checked before any picture changes.
  std::vector<std::vector<uint8_t>> files;
  for (const PictureFile& file : wanted) {
    const size_t pictures = (file.slot == 0 ? BlockCount : CreatureFrames) * (file.slot == 7 ? 2 : 1);
    const size_t expected = pictures * PictureBytes;
    auto read = services::ReadWholeFile(editor.files, services::FindDataFile(editor.files, machine, file.name),
                                        expected, services::Excess::Refuse);
    if (!read) return platform::Fail(platform::Error{std::string(file.name) + ": " + read.error().reason});
    if (read->size() != expected)
      return platform::Fail(platform::Error{std::string(file.name) + ": it is " + std::to_string(read->size()) +
                                            " bytes long, and its " + std::to_string(pictures) + " pictures need " +
                                            std::to_string(expected)});
    if (std::string fault = CheckPictures(file.name, *read); !fault.empty())
      return platform::Fail(platform::Error{fault});
    files.push_back(std::move(*read));
  }
  for (size_t i = 0; i < wanted.size(); ++i) {
    const PictureFile& file = wanted[i];
    const std::vector<uint8_t>& bytes = files[i];
    // "en7.blk" holds two slots: the second continues where the first ends.
    std::span<uint8_t> first =
        file.slot == 0 ? std::span<uint8_t>(state.blockImages.bytes) : state.creatureImages.Slot(file.slot);
    std::copy_n(bytes.begin(), first.size(), first.begin());
    if (file.slot == 7)
      std::copy(bytes.begin() + static_cast<ptrdiff_t>(first.size()), bytes.end(),
                state.creatureImages.Slot(SecondEn7Slot).begin());
  }
  return {};
}

platform::Status CheckPaletteFile(Editor& editor) {
  auto palette = ReadPaletteFile(editor);
  if (!palette) return platform::Fail(palette.error());
  return {};
}

platform::Status LoadPalette(Editor& editor) {
  auto palette = ReadPaletteFile(editor);
  if (palette) {
    editor.lastPalette = *palette;
    ApplyPalette(editor.machine, *palette);
    return {};
  }
  // The mode switch has just reset the colours; the ones last read are
  // better than the defaults.
  if (editor.lastPalette) ApplyPalette(editor.machine, *editor.lastPalette);
  return platform::Fail(palette.error());
}

}  // namespace editor
