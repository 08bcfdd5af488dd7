#include "platform/png/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::PngColours;

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Every kind of picture comes back pixel for pixel, at every level of
// compression, and the file says which kind it is (IHDR colour type).
TEST(Png, EveryKindOfPictureComesBackPixelForPixel) {
  struct KindCase {
    PngColours colours;
    size_t bytesPerPixel;
    uint8_t colourType;
  };
  const int width = 13, height = 7;
  const std::vector<uint8_t> palette = RandomBytes(256 * 3, 1);
  for (const KindCase& c :
       {KindCase{PngColours::Rgb, 3, 2}, KindCase{PngColours::Rgba, 4, 6}, KindCase{PngColours::Palette, 1, 3}}) {
    for (int level : {0, 3, 9}) {
      SCOPED_TRACE(std::to_string(c.colourType) + " at level " + std::to_string(level));
      const std::vector<uint8_t> pixels = RandomBytes(width * height * c.bytesPerPixel, level + 2);
      const std::vector<uint8_t> bytes = platform::EncodePng({width, height, c.colours, pixels, palette, false, level});
      ASSERT_GT(bytes.size(), 26u);
      EXPECT_EQ(bytes[25], c.colourType);
      const auto png = platform::DecodePng(bytes);
      ASSERT_TRUE(png) << png.error().message;
      EXPECT_EQ(png->width, width);
      EXPECT_EQ(png->height, height);
      EXPECT_EQ(png->colourMapped, c.colours == PngColours::Palette);
      for (int i = 0; i < width * height; ++i) {
        const uint8_t* got = &png->rgba[4 * i];
        switch (c.colours) {
          case PngColours::Rgb:
            ASSERT_EQ(std::vector<uint8_t>(got, got + 4),
                      (std::vector<uint8_t>{pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2], 255}));
            break;
          case PngColours::Rgba:
            ASSERT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(&pixels[4 * i], &pixels[4 * i] + 4));
            break;
          case PngColours::Palette:
            ASSERT_EQ(png->entries[i], pixels[i]) << "the file's own index";
            ASSERT_EQ(std::vector<uint8_t>(got, got + 3),
                      std::vector<uint8_t>(&palette[3 * pixels[i]], &palette[3 * pixels[i]] + 3));
            ASSERT_EQ(got[3], 255);
            break;
        }
      }
    }
  }
}

TEST(Png, OnlyTheFirstEntryCanBeTransparent) {
  const std::vector<uint8_t> palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<uint8_t> pixels = {0, 1, 2, 0};
  for (bool transparent : {false, true}) {
    const auto png =
        platform::DecodePng(platform::EncodePng({2, 2, PngColours::Palette, pixels, palette, transparent}));
    ASSERT_TRUE(png) << png.error().message;
    ASSERT_EQ(png->colourMap.size(), 3u * 4);
    EXPECT_EQ(png->colourMap[3], transparent ? 0 : 255);
    EXPECT_EQ(png->colourMap[7], 255);
    EXPECT_EQ(png->colourMap[11], 255);
    EXPECT_EQ(png->rgba[3], transparent ? 0 : 255);
    EXPECT_EQ(png->rgba[7], 255);
  }
}

// The chunks in order, as a reader meets them.
std::vector<std::string> ChunksOf(const std::vector<uint8_t>& png) {
  std::vector<std::string> chunks;
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    chunks.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    at += 12 + length;
  }
  return chunks;
}

TEST(Png, NoChunkButThePicturesAndSrgbWhereAsked) {
  const std::vector<uint8_t> pixels = {0, 1}, palette = {0, 0, 0, 9, 9, 9};
  platform::PngPicture picture{2, 1, PngColours::Palette, pixels, palette, true};
  EXPECT_EQ(ChunksOf(platform::EncodePng(picture)), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
  picture.markedSrgb = true;
  EXPECT_EQ(ChunksOf(platform::EncodePng(picture)),
            (std::vector<std::string>{"IHDR", "sRGB", "PLTE", "tRNS", "IDAT", "IEND"}));
}

// The filter byte before each row, from the inflated IDAT data.
std::vector<int> RowFiltersOf(const std::vector<uint8_t>& png, int height, size_t rowBytes) {
  std::vector<uint8_t> packed;
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT")
      packed.insert(packed.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    at += 12 + length;
  }
  std::vector<uint8_t> raw(static_cast<size_t>(height) * (rowBytes + 1));
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK || size != raw.size()) return {};
  std::vector<int> filters;
  for (int y = 0; y < height; ++y) filters.push_back(raw[y * (rowBytes + 1)]);
  return filters;
}

// A picture scaled up repeats its rows: each repeat goes out as its
// difference with the row above (Up, all zeros), every other palette row
// unfiltered, and the picture still comes back pixel for pixel.
TEST(Png, APaletteRowThatRepeatsTheOneAboveIsSentAsItsDifference) {
  const int width = 5, height = 5;
  const std::vector<uint8_t> a = {1, 2, 3, 4, 5}, b = {5, 4, 3, 2, 1};
  std::vector<uint8_t> pixels;
  for (const auto* row : {&a, &a, &b, &b, &a}) pixels.insert(pixels.end(), row->begin(), row->end());
  const std::vector<uint8_t> palette = RandomBytes(6 * 3, 4);
  const std::vector<uint8_t> png = platform::EncodePng({width, height, PngColours::Palette, pixels, palette, false, 3});
  EXPECT_EQ(RowFiltersOf(png, height, width), (std::vector<int>{0, 2, 0, 2, 0}));
  auto back = platform::DecodePng(png);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->entries, pixels);
}

// Colour rows each go out with the filter whose bytes are smallest, and
// every filter comes back pixel for pixel: a ramp along the row as its
// difference with the pixel on the left (Sub), a row close to the one
// above as its difference with it (Up), a plane sloping both ways under a
// jagged row by Paeth's guess, then as Up (Paeth guesses the pixel above
// there too, and the simpler filter wins a tie), and a row of means of the
// pixels left and above as Average.
TEST(Png, EachColourRowGoesOutWithTheFilterThatSuitsItAndComesBack) {
  const int width = 16;
  std::vector<uint8_t> pixels;
  const auto row = [&](auto colourAt) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) pixels.push_back(static_cast<uint8_t>(colourAt(x, c)));
  };
  const std::vector<uint8_t> noise = RandomBytes(width * 3, 5);
  row([&](int x, int c) { return noise[3 * x + c]; });
  row([&](int x, int c) { return 7 * x + c; });
  row([&](int x, int c) { return 7 * x + c + (x % 2); });
  for (int y = 0; y < 3; ++y) row([&](int x, int c) { return 20 + 4 * x + 3 * y + 50 * c; });
  // Each pixel the mean of the one on its left and the one above.
  const size_t above = pixels.size() - width * 3;
  for (int i = 0; i < width * 3; ++i)
    pixels.push_back(static_cast<uint8_t>(((i >= 3 ? pixels[above + width * 3 + i - 3] : 0) + pixels[above + i]) / 2));
  const int height = static_cast<int>(pixels.size() / (width * 3));
  const std::vector<uint8_t> png = platform::EncodePng({width, height, PngColours::Rgb, pixels});
  const std::vector<int> filters = RowFiltersOf(png, height, width * 3);
  ASSERT_EQ(filters.size(), static_cast<size_t>(height));
  EXPECT_EQ(std::vector<int>(filters.begin() + 1, filters.end()), (std::vector<int>{1, 2, 4, 2, 2, 3}));
  const auto back = platform::DecodePng(png);
  ASSERT_TRUE(back) << back.error().message;
  for (int i = 0; i < width * height; ++i)
    ASSERT_EQ(std::vector<uint8_t>(&back->rgba[4 * i], &back->rgba[4 * i] + 3),
              std::vector<uint8_t>(&pixels[3 * i], &pixels[3 * i] + 3))
        << "pixel " << i;
}

// A batch keeps one encoder: whatever came before (a larger picture, other
// colours, another level of compression), each picture is the file a
// fresh encoder makes of it.
TEST(Png, AnEncoderKeptAcrossPicturesMakesEachAsAFreshOneWould) {
  const std::vector<uint8_t> palette = RandomBytes(256 * 3, 6);
  std::vector<uint8_t> scaled;
  for (int y = 0; y < 40; ++y) {
    const std::vector<uint8_t> row = RandomBytes(64, 10 + y / 4);  // every row four times
    scaled.insert(scaled.end(), row.begin(), row.end());
  }
  // A picture of tiles, as a level is drawn: 10 pixels of 16 kinds in
  // every row, where how far zlib looks for repeats changes the file.
  std::vector<uint8_t> tiles;
  const std::vector<uint8_t> kinds = RandomBytes(16 * 10, 9);
  std::mt19937 random(13);
  for (int tile = 0; tile < 20 * 60; ++tile) {
    const auto kind = kinds.begin() + static_cast<std::ptrdiff_t>(random() % 16 * 10);
    tiles.insert(tiles.end(), kind, kind + 10);
  }
  const std::vector<uint8_t> small = RandomBytes(9 * 5, 7), rgba = RandomBytes(12 * 6 * 4, 8);
  // zlib's memory and search as the level tool sets them, and as the
  // level's own between them.
  const platform::PngSearch quick{4, 4, 64, 12};
  const platform::PngPicture pictures[] = {
      {64, 40, PngColours::Palette, scaled, palette, true, 3},
      {9, 5, PngColours::Palette, small, std::span(palette).first(9 * 3), false, 3},
      {12, 6, PngColours::Rgba, rgba, {}, false, 9, true},
      {200, 60, PngColours::Palette, tiles, palette, false, 3, false, 1, 7, quick},
      {200, 60, PngColours::Palette, tiles, palette, false, 3, false, 1, 7},
      {200, 60, PngColours::Palette, tiles, palette, false, 3, false, 1, 7, quick},
      {200, 60, PngColours::Palette, tiles, palette, false, 3},
      {64, 40, PngColours::Palette, scaled, palette, false, 3},
      {9, 5, PngColours::Palette, small, palette, true, 0},
  };
  ASSERT_NE(platform::EncodePng(pictures[3]), platform::EncodePng(pictures[4])) << "the search is zlib's";
  platform::PngEncoder encoder;
  for (size_t k = 0; k < std::size(pictures); ++k) {
    SCOPED_TRACE("picture " + std::to_string(k));
    const std::span<const uint8_t> kept = encoder.Encode(pictures[k]);
    EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.end()), platform::EncodePng(pictures[k]));
    const auto back = platform::DecodePng(kept);
    ASSERT_TRUE(back) << back.error().message;
    if (pictures[k].colours == PngColours::Palette)
      EXPECT_EQ(back->entries, std::vector<uint8_t>(pictures[k].pixels.begin(), pictures[k].pixels.end()));
    else
      EXPECT_EQ(back->rgba, rgba);
  }
  EXPECT_THROW(encoder.Encode({2, 1, PngColours::Rgb, std::vector<uint8_t>(5)}), std::invalid_argument);
  const std::span<const uint8_t> after = encoder.Encode(pictures[0]);
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), platform::EncodePng(pictures[0]))
      << "a refused picture leaves the encoder as it was";
}

// A picture given with a scale is the file of that picture scaled up
// first, byte for byte (its checksum too, which the encoder sums from the
// row before it is widened), for every kind of pixel; and a palette
// picture of every index in rows of a few hundred, whose sums go round
// the checksum's modulus many times over.
TEST(Png, AScaledPictureIsTheFileOfThePictureScaledUpFirst) {
  const std::vector<uint8_t> palette = RandomBytes(256 * 3, 11);
  struct PictureCase {
    PngColours colours;
    size_t bpp;
    int width, height, indices;
  };
  for (const PictureCase& c :
       {PictureCase{PngColours::Palette, 1, 7, 5, 16}, PictureCase{PngColours::Rgb, 3, 7, 5, 0},
        PictureCase{PngColours::Rgba, 4, 7, 5, 0}, PictureCase{PngColours::Palette, 1, 333, 6, 256}}) {
    const int width = c.width, height = c.height;
    const size_t bpp = c.bpp;
    const PngColours colours = c.colours;
    std::vector<uint8_t> pixels = RandomBytes(width * height * bpp, 12);
    if (c.indices > 0)
      for (uint8_t& p : pixels) p = static_cast<uint8_t>(p % c.indices);
    // Two rows alike, as a picture of a level has, and a run of one index.
    std::copy_n(pixels.begin(), width * bpp, pixels.begin() + static_cast<std::ptrdiff_t>(width * bpp));
    std::fill_n(pixels.end() - static_cast<std::ptrdiff_t>(width * bpp / 2), width * bpp / 3, 255);
    for (int scale : {1, 2, 3, 4, 9}) {
      SCOPED_TRACE("bytes a pixel " + std::to_string(bpp) + ", " + std::to_string(width) + " wide, scale " +
                   std::to_string(scale));
      std::vector<uint8_t> scaled;
      for (int y = 0; y < height * scale; ++y)
        for (int x = 0; x < width * scale; ++x) {
          const auto pixel = pixels.begin() + static_cast<std::ptrdiff_t>(((y / scale) * width + x / scale) * bpp);
          scaled.insert(scaled.end(), pixel, pixel + static_cast<std::ptrdiff_t>(bpp));
        }
      platform::PngPicture picture{width, height, colours, pixels, palette, true, 3};
      picture.scale = scale;
      EXPECT_EQ(platform::EncodePng(picture),
                platform::EncodePng({width * scale, height * scale, colours, scaled, palette, true, 3}));
    }
  }
  const std::vector<uint8_t> one = {1};
  for (int scale : {0, -1, 1 << 30}) {
    platform::PngPicture picture{1, 1, PngColours::Palette, one, palette};
    picture.scale = scale;
    EXPECT_THROW(platform::EncodePng(picture), std::invalid_argument) << scale;
  }
}

TEST(Png, PixelsThatDoNotFitTheSizeAreRefused) {
  const std::vector<uint8_t> six(6), palette(3);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgb, std::vector<uint8_t>(5)}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({0, 1, PngColours::Rgb, {}}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgba, six}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({6, 1, PngColours::Palette, six}), std::invalid_argument) << "no palette";
  EXPECT_THROW(platform::EncodePng({6, 1, PngColours::Palette, six, std::vector<uint8_t>(257 * 3)}),
               std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgb, six, {}, false, 10}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgb, six, {}, false, 3, false, 1, 0}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgb, six, {}, false, 3, false, 1, 10}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgb, six, {}, false, 3, false, 1, 8, {4, 4, 64, 0}}),
               std::invalid_argument)
      << "a search of no places";
  EXPECT_NO_THROW(platform::EncodePng({2, 1, PngColours::Rgb, six, {}, false, 3, false, 1, 7, {4, 4, 64, 12}}));
  EXPECT_NO_THROW(platform::EncodePng({6, 1, PngColours::Palette, six, palette}));
}

TEST(Png, WhatIsNotAWholePngIsToldAndNotRead) {
  const std::vector<uint8_t> good = platform::EncodePng({40, 30, PngColours::Rgb, RandomBytes(40 * 30 * 3, 9)});
  struct BadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t maxPixels;
    const char* says;
  };
  std::vector<uint8_t> damaged = good;
  damaged[good.size() / 2] ^= 0xFF;  // in the pixels: a CRC or the deflate stream no longer holds
  const BadCase cases[] = {
      {"no bytes", {}, 1u << 24, "cannot read the PNG"},
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, 1u << 24, "cannot read the PNG"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 60), 1u << 24, "cannot read the PNG"},
      {"damaged", damaged, 1u << 24, "cannot read the PNG"},
      {"larger than asked", good, 40 * 30 - 1, "a PNG of 40 x 30 pixels is too large"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto png = platform::DecodePng(c.bytes, c.maxPixels);
    ASSERT_FALSE(png);
    EXPECT_NE(png.error().message.find(c.says), std::string::npos) << png.error().message;
  }
  EXPECT_TRUE(platform::DecodePng(good, 40 * 30));
}

}  // namespace
