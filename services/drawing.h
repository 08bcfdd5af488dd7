// Drawing primitives on the 320 x 200 display memory, and Image, the raw
// picture record: 16-bit width, 16-bit height (little-endian), then
// width x height palette indices, row-major.
//
// FillRect, PutImage and PutImageTransparent clip to the screen, and so do
// PutPixelClipped and the outlines and lines drawn through it. The others
// do not clip: their offsets wrap modulo 65,536 inside the display window
// and never touch anything outside it. Sizes of 0 or less, and sums that
// overflow 16 bits, draw nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/machine.h"

namespace services {

using platform::Framebuffer;

constexpr size_t ImageBytes(int width, int height) { return 4 + static_cast<size_t>(width) * height; }
constexpr size_t PictureBytes = ImageBytes(10, 10);  // 104

// A view over the bytes of one Image record. The bytes belong to the caller.
class Image {
 public:
  explicit Image(std::span<uint8_t> bytes) : bytes_(bytes) {}
  int16_t width() const;
  int16_t height() const;
  void SetSize(int16_t width, int16_t height);
  uint8_t* pixels() { return bytes_.data() + 4; }
  const uint8_t* pixels() const { return bytes_.data() + 4; }
  std::span<uint8_t> bytes() const { return bytes_; }

 private:
  std::span<uint8_t> bytes_;
};

// Read-only view, for pictures that are only drawn.
class ConstImage {
 public:
  explicit ConstImage(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  ConstImage(const Image& image) : bytes_(image.bytes()) {}  // NOLINT: a view converts freely
  int16_t width() const;
  int16_t height() const;
  const uint8_t* pixels() const { return bytes_.data() + 4; }
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  std::span<const uint8_t> bytes_;
};

void FillRect(Framebuffer& screen, int16_t x, int16_t y, int16_t width, int16_t height, int16_t colour);
void PutImage(Framebuffer& screen, int16_t x, int16_t y, ConstImage image);
void PutImageTransparent(Framebuffer& screen, int16_t x, int16_t y, ConstImage image);
// Copies the rectangle with corners (x1, y1), (x2, y2), both included, in
// either order, into the image and sets its size. The image's bytes must
// hold 4 + width x height; a view that is too small gets nothing copied.
void GetImage(const Framebuffer& screen, int16_t x1, int16_t y1, int16_t x2, int16_t y2, Image image);

// The one pixel that is skipped off the 320 x 200 screen instead of
// wrapping onto the next row: what text, panels, outlines and lines are
// drawn with. Positions are full ints, so a long text or a far corner
// never wraps back onto the screen; the colour is taken as one byte.
void PutPixelClipped(Framebuffer& screen, int x, int y, int colour);
// Outline of the rectangle with corners (x1, y1) and (x2, y2), both
// included, in either order; pixels off the screen are skipped.
void DrawBoxOutline(Framebuffer& screen, int x1, int y1, int x2, int y2, int colour);
// A straight line with both end points, one pixel per step of its longer
// axis; pixels off the screen are skipped.
void DrawLine(Framebuffer& screen, int x1, int y1, int x2, int y2, int colour);

// The rest of the old program's drawing interface, kept whole with its
// wrapping offsets: no program draws with these today, only their tests
// call them.
void PutPixel(Framebuffer& screen, int16_t x, int16_t y, int16_t colour);
uint8_t GetPixel(const Framebuffer& screen, int16_t x, int16_t y);
void DrawHLine(Framebuffer& screen, int16_t x1, int16_t x2, int16_t y, int16_t colour);
void DrawVLine(Framebuffer& screen, int16_t y1, int16_t y2, int16_t x, int16_t colour);
void CopyScreenBlock(Framebuffer& screen, int16_t srcX, int16_t srcY, int16_t width, int16_t height, int16_t dstX,
                     int16_t dstY);
void FillBytes(std::span<uint8_t> destination, uint16_t count, int16_t value);

}  // namespace services
