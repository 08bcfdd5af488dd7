// The block and creature pictures as the editor holds them. None is built
// into the program: start-up reads them from the data files (data_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "level/level.h"

namespace editor {

// The editor speaks of the level in the level library's own terms.
using namespace level;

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

}  // namespace editor
