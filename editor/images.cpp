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
#include "services/files.h"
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

std::string OpenFailure(int16_t error) {
  switch (error) {
    case services::dos::FileNotFound:
      return "file not found";
    case services::dos::PathNotFound:
      return "path not found";
    case services::dos::TooManyOpenFiles:
      return "too many open files";
    case services::dos::AccessDenied:
      return "access denied";
    default:
      return "cannot be opened (error " + std::to_string(error) + ")";
  }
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
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  std::array<uint8_t, 768> bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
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
    int16_t handle = 0, error = 0;
    services::FileOpen(machine, platform::FindDataFile(machine, file.name).string(), handle, error);
    // No read may go to a handle whose open failed.
    if (error != 0) return std::string(file.name) + ": " + OpenFailure(error);
    std::span<uint8_t> destination =
        file.slot == 0 ? std::span<uint8_t>(state.blockImages.bytes) : state.creatureImages.Slot(file.slot);
    services::FileRead(machine, handle, static_cast<uint16_t>(destination.size()), destination);
    std::string fault = CheckPictures(file.name, destination);
    if (fault.empty() && file.slot == 7) {
      // The second half continues on the same handle where the first ended.
      std::span<uint8_t> second = state.creatureImages.Slot(SecondEn7Slot);
      services::FileRead(machine, handle, static_cast<uint16_t>(second.size()), second);
      fault = CheckPictures(file.name, second);
    }
    services::FileClose(machine, handle);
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
