/*
 * Times a whole-screen fill and the two ways of drawing a 10x10 picture into a framebuffer held in
 * memory. Both picture benchmarks pass their draw function to DrawPicture as a template argument,
 * so they share one loop and differ only in the call. After each draw the screen is marked as
 * used, which keeps the compiler from dropping the writes.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "services/drawing.h"

namespace {

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> bytes(services::PictureBytes);
  services::Image(bytes).SetSize(10, 10);
  // Every third pixel transparent, so the transparent draw takes both paths.
  for (int i = 0; i < 100; ++i) bytes[4 + i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i);
  return bytes;
}

void BM_FillRectWholeScreen(benchmark::State& state) {
  auto screen = std::make_unique<services::Framebuffer>();
  int16_t colour = 0;
  for (auto _ : state) {
    services::FillRect(*screen, 0, 0, 320, 200, colour++);
    benchmark::DoNotOptimize(screen->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillRectWholeScreen);

// Walks the picture over the grid's cells so the writes are not all to one
// place.
template <void (*Draw)(services::Framebuffer&, int16_t, int16_t, services::ConstImage)>
void DrawPicture(benchmark::State& state) {
  auto screen = std::make_unique<services::Framebuffer>();
  std::vector<uint8_t> picture = Picture();
  services::ConstImage image(picture);
  int cell = 0;
  for (auto _ : state) {
    // The cell number runs row by row, 29 to a row: cell 30 gives x 20, y 20. The last, 492, gives
    // 290, 170, so the picture still ends inside 320 x 200.
    auto x = static_cast<int16_t>(cell % 29 * 10 + 10);
    auto y = static_cast<int16_t>(cell / 29 * 10 + 10);
    Draw(*screen, x, y, image);
    benchmark::DoNotOptimize(screen->data());
    benchmark::ClobberMemory();
    cell = (cell + 1) % (29 * 17);
  }
}

void BM_PutImage10x10(benchmark::State& state) { DrawPicture<services::PutImage>(state); }
BENCHMARK(BM_PutImage10x10);

void BM_PutImageTransparent10x10(benchmark::State& state) { DrawPicture<services::PutImageTransparent>(state); }
BENCHMARK(BM_PutImageTransparent10x10);

}  // namespace
