#include "platform/png/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

TEST(Png, PixelsThatDoNotFitTheSizeAreRefused) {
  const std::vector<uint8_t> six(6), palette(3);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgb, std::vector<uint8_t>(5)}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({0, 1, PngColours::Rgb, {}}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgba, six}), std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({6, 1, PngColours::Palette, six}), std::invalid_argument) << "no palette";
  EXPECT_THROW(platform::EncodePng({6, 1, PngColours::Palette, six, std::vector<uint8_t>(257 * 3)}),
               std::invalid_argument);
  EXPECT_THROW(platform::EncodePng({2, 1, PngColours::Rgb, six, {}, false, 10}), std::invalid_argument);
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
