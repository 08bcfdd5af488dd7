// The present path without a window: the display memory through the colour
// registers into 32-bit window pixels, scaled 2x and 3x; and the text screen.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/builtin_font.h"
#include "platform/present.h"

namespace {

void BM_ConvertAndScale(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  platform::Framebuffer display{};
  // The i / 320 term shifts the pattern by one on each new row: byte 320 becomes 2241, cut to 193,
  // where i * 7 alone would give 192.
  for (int i = 0; i < platform::VisibleBytes; ++i) display[i] = static_cast<uint8_t>(i * 7 + i / 320);
  const int width = platform::ScreenWidth * scale;
  // Widened to size_t before multiplying, so the pixel count is not computed in int. The buffer is
  // allocated once, outside the timed loop.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * platform::ScreenHeight * scale);
  for (auto _ : state) {
    // The palette is mapped at every present, as the host does.
    platform::PixelLut lut = platform::MapPalette(platform::DefaultPalette(), platform::PixelLayout{});
    platform::ConvertAndScale(display, lut, platform::PixelTarget{pixels.data(), width}, scale);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  // Counts the bytes written to the window, four for each scaled pixel, not the display bytes
  // read; the rate therefore covers more bytes per pass at 3x than at 2x.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()) * 4);
}
BENCHMARK(BM_ConvertAndScale)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_RenderTextScreen(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  platform::TextScreen text;
  // Fills the screen with the printable characters 32 to 126, each row starting one further on;
  // where row and column add up to 95 the sequence returns to 32.
  for (int r = 0; r < platform::TextRows; ++r)
    for (int c = 0; c < platform::TextColumns; ++c) text.At(r, c).character = static_cast<uint8_t>(32 + (r + c) % 95);
  const int width = platform::TextScreenWidth * scale;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * platform::TextScreenHeight * scale);
  // Mapped once before the loop, so unlike in BM_ConvertAndScale the palette's cost is not in the
  // time.
  platform::PixelLut lut = platform::MapPalette(platform::DefaultPalette(), platform::PixelLayout{});
  for (auto _ : state) {
    platform::RenderTextScreen(text, platform::BuiltinFont(), lut, true, platform::PixelTarget{pixels.data(), width},
                               scale);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderTextScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The text screen in a window smaller than 640 x 400: drawn at 640 x 400,
// then shrunk to the window (320 x 200, the smallest, and 500 x 312).
void BM_ShrunkTextScreen(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  // Keeps the shape of the text screen. The multiplication must come first, since 400 / 640 is 0
  // in integers; width 500 gives 200000 / 640 = 312, rounded down.
  const int height = width * platform::TextScreenHeight / platform::TextScreenWidth;
  platform::TextScreen text;
  for (int r = 0; r < platform::TextRows; ++r)
    for (int c = 0; c < platform::TextColumns; ++c) text.At(r, c).character = static_cast<uint8_t>(32 + (r + c) % 95);
  // Holds the unscaled screen between the two steps; its rows are TextScreenWidth pixels long,
  // while those of the window buffer are width long.
  std::vector<uint32_t> full(static_cast<size_t>(platform::TextScreenWidth) * platform::TextScreenHeight);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  platform::PixelLut lut = platform::MapPalette(platform::DefaultPalette(), platform::PixelLayout{});
  for (auto _ : state) {
    // Drawn anew in each pass, so the time covers the drawing and the shrinking together.
    platform::RenderTextScreen(text, platform::BuiltinFont(), lut, true,
                               platform::PixelTarget{full.data(), platform::TextScreenWidth}, 1);
    platform::ShrinkPixels(full.data(), platform::TextScreenWidth, platform::TextScreenHeight,
                           platform::PixelTarget{pixels.data(), width}, width, height);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ShrunkTextScreen)->Arg(320)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
