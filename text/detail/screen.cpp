#include "text/detail/screen.h"

#include <algorithm>
#include <cstdlib>

namespace text::detail {

namespace {

bool OnScreen(int x, int y) { return x >= 0 && x < platform::ScreenWidth && y >= 0 && y < platform::ScreenHeight; }

// In the 320 x 200 mode the driver counts two columns per pixel.
bool Halved(const platform::Machine& machine) { return machine.mode == platform::VideoMode::Graphics; }

}  // namespace

void PutPixelClipped(platform::Framebuffer& screen, int x, int y, int colour) {
  if (OnScreen(x, y)) screen[y * platform::ScreenWidth + x] = static_cast<uint8_t>(colour);
}

void FillRectClipped(platform::Framebuffer& screen, int x, int y, int width, int height, int colour) {
  if (width <= 0 || height <= 0) return;
  int left = std::max(x, 0);
  int top = std::max(y, 0);
  int right = std::min(x + width, platform::ScreenWidth);
  int bottom = std::min(y + height, platform::ScreenHeight);
  for (int row = top; row < bottom; ++row)
    for (int column = left; column < right; ++column)
      screen[row * platform::ScreenWidth + column] = static_cast<uint8_t>(colour);
}

void DrawBoxOutlineClipped(platform::Framebuffer& screen, int x1, int y1, int x2, int y2, int colour) {
  DrawLineClipped(screen, x1, y1, x2, y1, colour);
  DrawLineClipped(screen, x1, y2, x2, y2, colour);
  DrawLineClipped(screen, x1, y1, x1, y2, colour);
  DrawLineClipped(screen, x2, y1, x2, y2, colour);
}

void DrawLineClipped(platform::Framebuffer& screen, int x1, int y1, int x2, int y2, int colour) {
  int dx = std::abs(x2 - x1);
  int dy = -std::abs(y2 - y1);
  int stepX = x1 < x2 ? 1 : -1;
  int stepY = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    PutPixelClipped(screen, x1, y1, colour);
    if (x1 == x2 && y1 == y2) return;
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y1 += stepY;
    }
  }
}

void HidePointer(platform::Machine& machine) { machine.mouse.Hide(); }

void ShowPointer(platform::Machine& machine) { machine.mouse.Show(); }

PointerReading ReadPointer(platform::Machine& machine) {
  machine.Poll();
  platform::MouseReading r = machine.mouse.Read();
  return {static_cast<int16_t>(Halved(machine) ? r.x >> 1 : r.x), r.y, r.buttons};
}

void MovePointer(platform::Machine& machine, int16_t x, int16_t y) {
  machine.mouse.SetPosition(static_cast<int16_t>(Halved(machine) ? x * 2 : x), y);
}

uint16_t ButtonsHeldNow(const platform::Machine& machine) { return machine.mouse.Physical().buttons; }

}  // namespace text::detail
