#include "services/drawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace services {

namespace {

constexpr int Int16Max = std::numeric_limits<int16_t>::max();
constexpr int WindowBytes = 65536;

int16_t ReadInt16(std::span<const uint8_t> bytes, size_t at) {
  if (bytes.size() < at + 2) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
}

// The offset of pixel (x, y) in 16-bit arithmetic, as the old program formed
// it: y * 256 + y * 64 + x, wrapping modulo 65,536.
uint16_t OffsetOf(int x, int y) { return static_cast<uint16_t>(y * 320 + x); }

// The part of a w x h rectangle at (x, y) that lies on the screen, and how
// far into the rectangle it starts.
struct Clipped {
  int x, y, w, h;
  int skipColumns, skipRows;
};

// Returns false when nothing of the rectangle is drawn. The rejection test
// runs before the edges are cut, so a rectangle that touches the screen by
// one row or column is kept.
bool Clip(int x, int y, int w, int h, Clipped& out) {
  // Outside what the callers promise: nothing is drawn.
  if (w <= 0 || h <= 0 || x + w > Int16Max || y + h > Int16Max) return false;
  if (y <= -h || y > platform::ScreenHeight - 1 || x <= -w || x > platform::ScreenWidth - 1) return false;
  out.skipColumns = 0;
  out.skipRows = 0;
  if (x <= 0) {
    out.skipColumns = -x;
    w += x;
    x = 0;
  }
  if (x + w > platform::ScreenWidth) w = platform::ScreenWidth - x;
  if (y < 0) {
    out.skipRows = -y;
    h += y;
    y = 0;
  }
  if (y + h > platform::ScreenHeight) h = platform::ScreenHeight - y;
  out.x = x;
  out.y = y;
  out.w = w;
  out.h = h;
  return true;
}

// True when the view holds the whole record that its header announces.
bool Complete(ConstImage image) {
  int w = image.width();
  int h = image.height();
  if (w <= 0 || h <= 0) return false;
  return image.bytes().size() >= ImageBytes(w, h);
}

// Writes n bytes of value from a 16-bit offset on, wrapping at the end of
// the window.
void FillWrapped(Framebuffer& screen, uint16_t offset, size_t n, uint8_t value) {
  size_t first = std::min(n, static_cast<size_t>(WindowBytes - offset));
  std::memset(screen.data() + offset, value, first);
  std::memset(screen.data(), value, n - first);
}

// Copies n bytes from the window, starting at a 16-bit offset and wrapping.
void CopyFromWrapped(const Framebuffer& screen, uint16_t offset, size_t n, uint8_t* to) {
  size_t first = std::min(n, static_cast<size_t>(WindowBytes - offset));
  std::memcpy(to, screen.data() + offset, first);
  std::memcpy(to + first, screen.data(), n - first);
}

template <bool Transparent>
void DrawImage(Framebuffer& screen, int16_t x, int16_t y, ConstImage image) {
  if (!Complete(image)) return;
  int width = image.width();
  Clipped c;
  if (!Clip(x, y, width, image.height(), c)) return;
  uint8_t* to = screen.data() + c.y * platform::ScreenWidth + c.x;
  const uint8_t* from = image.pixels() + static_cast<size_t>(c.skipRows) * width + c.skipColumns;
  for (int row = 0; row < c.h; ++row) {
    if constexpr (Transparent) {
      // Written as a select rather than a branch, so the compiler can blend
      // a whole row at once.
      for (int col = 0; col < c.w; ++col) to[col] = from[col] != 0 ? from[col] : to[col];
    } else {
      std::memcpy(to, from, static_cast<size_t>(c.w));
    }
    to += platform::ScreenWidth;
    from += width;
  }
}

}  // namespace

int16_t Image::width() const { return ReadInt16(bytes_, 0); }
int16_t Image::height() const { return ReadInt16(bytes_, 2); }

void Image::SetSize(int16_t width, int16_t height) {
  if (bytes_.size() < 4) return;
  auto w = static_cast<uint16_t>(width);
  auto h = static_cast<uint16_t>(height);
  bytes_[0] = static_cast<uint8_t>(w & 0xFF);
  bytes_[1] = static_cast<uint8_t>(w >> 8);
  bytes_[2] = static_cast<uint8_t>(h & 0xFF);
  bytes_[3] = static_cast<uint8_t>(h >> 8);
}

int16_t ConstImage::width() const { return ReadInt16(bytes_, 0); }
int16_t ConstImage::height() const { return ReadInt16(bytes_, 2); }

void FillRect(Framebuffer& screen, int16_t x, int16_t y, int16_t width, int16_t height, int16_t colour) {
  Clipped c;
  if (!Clip(x, y, width, height, c)) return;
  auto value = static_cast<uint8_t>(colour & 0xFF);
  uint8_t* to = screen.data() + c.y * platform::ScreenWidth + c.x;
  if (c.w == platform::ScreenWidth) {
    std::memset(to, value, static_cast<size_t>(c.w) * c.h);
    return;
  }
  for (int row = 0; row < c.h; ++row) {
    std::memset(to, value, static_cast<size_t>(c.w));
    to += platform::ScreenWidth;
  }
}

void PutImage(Framebuffer& screen, int16_t x, int16_t y, ConstImage image) { DrawImage<false>(screen, x, y, image); }

void PutImageTransparent(Framebuffer& screen, int16_t x, int16_t y, ConstImage image) {
  DrawImage<true>(screen, x, y, image);
}

void GetImage(const Framebuffer& screen, int16_t x1, int16_t y1, int16_t x2, int16_t y2, Image image) {
  int top = std::min<int>(y1, y2);
  int left = std::min<int>(x1, x2);
  int height = std::max<int>(y1, y2) - top + 1;
  int width = std::max<int>(x1, x2) - left + 1;
  if (width > Int16Max || height > Int16Max) return;
  if (image.bytes().size() < ImageBytes(width, height)) return;
  image.SetSize(static_cast<int16_t>(width), static_cast<int16_t>(height));
  // No clipping: a rectangle off the screen reads the wrapped offsets.
  uint16_t offset = OffsetOf(left, top);
  uint8_t* to = image.pixels();
  for (int row = 0; row < height; ++row) {
    CopyFromWrapped(screen, offset, static_cast<size_t>(width), to);
    offset = static_cast<uint16_t>(offset + platform::ScreenWidth);
    to += width;
  }
}

void PutPixel(Framebuffer& screen, int16_t x, int16_t y, int16_t colour) {
  screen[OffsetOf(x, y)] = static_cast<uint8_t>(colour & 0xFF);
}

uint8_t GetPixel(const Framebuffer& screen, int16_t x, int16_t y) { return screen[OffsetOf(x, y)]; }

void DrawHLine(Framebuffer& screen, int16_t x1, int16_t x2, int16_t y, int16_t colour) {
  int n = x2 - x1 + 1;
  // x2 = x1 - 1 is the empty line; anything shorter lies outside what the
  // callers promise and draws nothing as well.
  if (n <= 0) return;
  FillWrapped(screen, OffsetOf(x1, y), static_cast<size_t>(n), static_cast<uint8_t>(colour & 0xFF));
}

void DrawVLine(Framebuffer& screen, int16_t y1, int16_t y2, int16_t x, int16_t colour) {
  // The first pixel is always written; the loop only runs on downwards.
  int n = y2 > y1 ? y2 - y1 + 1 : 1;
  auto value = static_cast<uint8_t>(colour & 0xFF);
  uint16_t offset = OffsetOf(x, y1);
  for (int i = 0; i < n; ++i) {
    screen[offset] = value;
    offset = static_cast<uint16_t>(offset + platform::ScreenWidth);
  }
}

void CopyScreenBlock(Framebuffer& screen, int16_t srcX, int16_t srcY, int16_t width, int16_t height, int16_t dstX,
                     int16_t dstY) {
  if (width <= 0 || height <= 0) return;
  if (srcX + width > Int16Max || dstX + width > Int16Max || srcY + height > Int16Max || dstY + height > Int16Max)
    return;
  uint16_t from = OffsetOf(srcX, srcY);
  uint16_t to = OffsetOf(dstX, dstY);
  for (int row = 0; row < height; ++row) {
    if (from + width <= WindowBytes && to + width <= WindowBytes) {
      // memmove keeps overlapping blocks defined; the old program's result
      // there was never relied on.
      std::memmove(screen.data() + to, screen.data() + from, static_cast<size_t>(width));
    } else {
      for (int col = 0; col < width; ++col)
        screen[static_cast<uint16_t>(to + col)] = screen[static_cast<uint16_t>(from + col)];
    }
    from = static_cast<uint16_t>(from + platform::ScreenWidth);
    to = static_cast<uint16_t>(to + platform::ScreenWidth);
  }
}

void FillBytes(std::span<uint8_t> destination, uint16_t count, int16_t value) {
  size_t n = std::min<size_t>(count, destination.size());
  std::memset(destination.data(), static_cast<uint8_t>(value & 0xFF), n);
}

void PutPixelClipped(Framebuffer& screen, int x, int y, int colour) {
  if (x < 0 || x >= platform::ScreenWidth || y < 0 || y >= platform::ScreenHeight) return;
  screen[static_cast<size_t>(y * platform::ScreenWidth + x)] = static_cast<uint8_t>(colour);
}

namespace {

// Only the part of a run that lies on the screen is visited, so a run of a
// billion pixels off to one side costs nothing.
void HorizontalRun(Framebuffer& screen, int x1, int x2, int y, int colour) {
  if (y < 0 || y >= platform::ScreenHeight) return;
  for (int x = std::max(x1, 0); x <= std::min(x2, platform::ScreenWidth - 1); ++x)
    PutPixelClipped(screen, x, y, colour);
}

void VerticalRun(Framebuffer& screen, int x, int y1, int y2, int colour) {
  if (x < 0 || x >= platform::ScreenWidth) return;
  for (int y = std::max(y1, 0); y <= std::min(y2, platform::ScreenHeight - 1); ++y)
    PutPixelClipped(screen, x, y, colour);
}

}  // namespace

void DrawBoxOutline(Framebuffer& screen, int x1, int y1, int x2, int y2, int colour) {
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int top = std::min(y1, y2), bottom = std::max(y1, y2);
  HorizontalRun(screen, left, right, top, colour);
  HorizontalRun(screen, left, right, bottom, colour);
  VerticalRun(screen, left, top, bottom, colour);
  VerticalRun(screen, right, top, bottom, colour);
}

void DrawLine(Framebuffer& screen, int x1, int y1, int x2, int y2, int colour) {
  // 64-bit arithmetic: the differences of two ints may not fit in an int.
  int64_t x = x1, y = y1;
  const int64_t dx = std::abs(static_cast<int64_t>(x2) - x1), sx = x1 < x2 ? 1 : -1;
  const int64_t dy = -std::abs(static_cast<int64_t>(y2) - y1), sy = y1 < y2 ? 1 : -1;
  int64_t error = dx + dy;
  for (;;) {
    if (x >= 0 && x < platform::ScreenWidth && y >= 0 && y < platform::ScreenHeight)
      PutPixelClipped(screen, static_cast<int>(x), static_cast<int>(y), colour);
    if (x == x2 && y == y2) break;
    int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

}  // namespace services
