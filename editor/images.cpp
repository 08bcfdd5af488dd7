// The picture files and the palette file, none of which is built into the
// program.
#include "editor/images.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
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

// Reads until the span is full or the file ends; the rest of the span keeps
// its bytes. False on a read error, with the reason.
bool ReadInto(int fd, std::span<uint8_t> destination, std::string& reason) {
  size_t got = 0;
  while (got < destination.size()) {
    ssize_t n = ::read(fd, destination.data() + got, destination.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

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
bool ReadPaletteFile(const platform::Machine& machine, platform::Palette& palette, std::string& reason) {
  std::string path = platform::FindDataFile(machine, "MAIN.PAL").string();
  // Only opened for reading: a read must never create a file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  std::array<uint8_t, 768> bytes{};
  bool read = ReadInto(fd, bytes, reason);
  ::close(fd);
  if (!read) return false;
  for (int i = 0; i < 256; ++i) palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return true;
}

void ApplyPalette(platform::Machine& machine, const platform::Palette& palette) {
  for (int i = 0; i < 256; ++i)
    services::SetPaletteEntry(machine, static_cast<int16_t>(i), palette[i].r, palette[i].g, palette[i].b);
}

}  // namespace

std::string LoadImages(Editor& editor) {
  platform::Machine& machine = editor.machine;
  EditorState& state = editor.state;
  for (const PictureFile& file : PictureFiles) {
    // Opened for reading only, unlike the old program's read-write open:
    // installed data files are not the user's to write, and a read must
    // never create a file.
    std::string path = platform::FindDataFile(machine, file.name).string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(file.name) + ": " + std::strerror(errno);
    std::span<uint8_t> destination =
        file.slot == 0 ? std::span<uint8_t>(state.blockImages.bytes) : state.creatureImages.Slot(file.slot);
    std::string fault;
    if (!ReadInto(fd, destination, fault)) fault = std::string(file.name) + ": " + fault;
    if (fault.empty()) fault = CheckPictures(file.name, destination);
    if (fault.empty() && file.slot == 7) {
      // The second half continues where the first ended.
      std::span<uint8_t> second = state.creatureImages.Slot(SecondEn7Slot);
      if (!ReadInto(fd, second, fault)) fault = std::string(file.name) + ": " + fault;
      if (fault.empty()) fault = CheckPictures(file.name, second);
    }
    ::close(fd);
    if (!fault.empty()) return fault;
  }
  return {};
}

std::string CheckPaletteFile(const platform::Machine& machine) {
  platform::Palette palette;
  std::string reason;
  if (!ReadPaletteFile(machine, palette, reason)) return "MAIN.PAL: " + reason;
  return {};
}

bool LoadPalette(Editor& editor) {
  platform::Palette palette;
  std::string reason;
  if (ReadPaletteFile(editor.machine, palette, reason)) {
    editor.lastPalette = palette;
    ApplyPalette(editor.machine, palette);
    return true;
  }
  // The mode switch has just reset the colours; the ones last read are
  // better than the defaults.
  if (editor.lastPalette) ApplyPalette(editor.machine, *editor.lastPalette);
  return false;
}

}  // namespace editor
