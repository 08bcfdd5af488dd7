#include "platform/machine.h"

namespace platform {

namespace {

Palette MakeDefaultPalette() {
  Palette p{};
  // The sixteen colours of the colour text modes.
  static constexpr uint8_t ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) p[i] = {ega[i][0], ega[i][1], ega[i][2]};
  // Sixteen greys.
  static constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
  // Nine rings of 24 hues: three brightnesses times three saturations. Each
  // ring walks blue, magenta, red, yellow, green, cyan on five levels.
  static constexpr uint8_t levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                           {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                           {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  static constexpr uint8_t hue[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                         {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                         {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                         {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int ring = 0; ring < 9; ++ring)
    for (int h = 0; h < 24; ++h)
      p[32 + ring * 24 + h] = {levels[ring][hue[h][0]], levels[ring][hue[h][1]], levels[ring][hue[h][2]]};
  // Entries 248..255 stay black.
  return p;
}

}  // namespace

const Palette& DefaultPalette() {
  static const Palette palette = MakeDefaultPalette();
  return palette;
}

Machine::Machine(Host& host) : palette(DefaultPalette()), host_(&host) {}

Machine::~Machine() {
  for (int& fd : files.fds) {
    if (fd >= 0 && files.release != nullptr) files.release(fd);
    fd = -1;
  }
}

void Machine::Poll() {
  host_->Poll(*this);
  if (closeRequested) {
    SetMode(VideoMode::Text);
    throw ProgramExit{0};
  }
  if (timedWaitFlag == nullptr) return;
  // A wait lasts at most 65,535 x 65,536 us (72 minutes), so a distance of
  // more than half a day between now and the deadline means one of them is
  // on the other side of midnight: a wait begun before midnight still ends.
  constexpr int64_t Day = 24LL * 3600 * 1000000;
  int64_t remaining = timedWaitDeadline - host_->Now().microsecondsSinceMidnight;
  if (remaining > Day / 2) remaining -= Day;
  if (remaining <= -Day / 2) remaining += Day;
  if (remaining <= 0) {
    *timedWaitFlag |= 0x80;
    timedWaitFlag = nullptr;
  }
}

void Machine::Bell() {
  ++bellCount;
  host_->Bell();
}

void Machine::SetMode(VideoMode newMode) {
  mode = newMode;
  display.fill(0);
  text.Clear();
  palette = DefaultPalette();
}

std::filesystem::path InWorkFolder(const Machine& machine, const std::string& name) {
  return machine.workFolder / name;
}

}  // namespace platform
