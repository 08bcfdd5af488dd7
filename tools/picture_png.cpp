/*
 * Lays pictures side by side in one indexed image, and cuts such a strip back into pictures. Both
 * directions use the same index arithmetic, so a round trip keeps each palette index.
 */
#include "picture_png.h"

#include "tool_error.h"

namespace mbkassets {

IndexedImage PicturesToStrip(const std::vector<Picture>& pictures) {
  IndexedImage strip;
  strip.width = static_cast<int>(pictures.size()) * PictureSide;
  strip.height = PictureSide;
  strip.indices.resize(static_cast<size_t>(strip.width) * strip.height);
  // In a strip of four pictures, 40 wide, pixel (5, 3) of picture 2 lands at 3 * 40 + 2 * 10 + 5 =
  // 145.
  for (size_t k = 0; k < pictures.size(); ++k)
    for (int y = 0; y < PictureSide; ++y)
      for (int x = 0; x < PictureSide; ++x) strip.indices[y * strip.width + k * PictureSide + x] = pictures[k].At(x, y);
  return strip;
}

void CheckStripSize(int width, int height, const std::filesystem::path& file) {
  // Width 0 is refused separately, as it would pass the multiple-of-10 test.
  if (height != PictureSide || width <= 0 || width % PictureSide != 0)
    Fail(file.string() + ": the PNG is " + std::to_string(width) + " x " + std::to_string(height) +
         "; a picture strip is 10 high and a multiple of 10 wide");
}

std::vector<Picture> PicturesFromStrip(const IndexedImage& strip, const std::filesystem::path& file) {
  // Must come first: the division and the indexing below rely on whole 10 x 10 squares.
  CheckStripSize(strip.width, strip.height, file);
  std::vector<Picture> pictures(strip.width / PictureSide);
  for (size_t k = 0; k < pictures.size(); ++k)
    for (int y = 0; y < PictureSide; ++y)
      for (int x = 0; x < PictureSide; ++x)
        pictures[k].pixels[y * PictureSide + x] = strip.indices[y * strip.width + k * PictureSide + x];
  return pictures;
}

}  // namespace mbkassets
