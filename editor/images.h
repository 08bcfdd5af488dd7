// The block and creature pictures and the palette, none of which is built
// into the program: they are read from the data files at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "level/level.h"
#include "platform/machine.h"
#include "services/file_system.h"

namespace editor {

// The editor speaks of the level in the level library's own terms.
using namespace level;

struct Editor;

constexpr int CreatureSlots = 40;
constexpr int CreatureFrames = 4;
constexpr size_t PictureBytes = 104;  // one 10 x 10 Image record

// 21 contiguous 104-byte pictures, indexed by block number.
struct BlockImages {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(BlockCount * PictureBytes, 0);
  std::span<const uint8_t> Picture(int block) const { return {bytes.data() + block * PictureBytes, PictureBytes}; }
};

// Slots 1..40 of four contiguous frames each.
struct CreatureImages {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(CreatureSlots * CreatureFrames * PictureBytes, 0);
  size_t Offset(int frame, int slot) const { return ((slot - 1) * CreatureFrames + (frame - 1)) * PictureBytes; }
  std::span<const uint8_t> Picture(int frame, int slot) const {
    return {bytes.data() + Offset(frame, slot), PictureBytes};
  }
  std::span<uint8_t> Slot(int slot) { return {bytes.data() + Offset(1, slot), CreatureFrames * PictureBytes}; }
};

// Reads the sixteen picture files. Fails with one line naming the file
// that is missing or unreadable and why.
platform::Status LoadImages(Editor& editor);

// Reads "MAIN.PAL" into the colour registers; when it cannot be read the
// colours last read are set again, and the error says why.
platform::Status LoadPalette(Editor& editor);

// Whether "MAIN.PAL" can be read at all, checked before the display is
// switched: the error is one line naming it and why.
platform::Status CheckPaletteFile(Editor& editor);

}  // namespace editor
