// The level tool's two batch commands in the process: check of pairs on
// disk, and render of a level to a PNG file (draw, palette, compress,
// write), each per level.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "level/format.h"
#include "mbklevel/commands.h"
#include "mbklevel/painter.h"
#include "mbklevel/png_file.h"
#include "tests/support/random_level.h"

namespace {

namespace fs = std::filesystem;

// A folder of random sound levels, removed at the end.
struct LevelFolder {
  fs::path folder;
  std::vector<std::string> names;
  explicit LevelFolder(int count) {
    std::string pattern = (fs::temp_directory_path() / "mbk_level_bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder = pattern;
    std::mt19937 random(3);
    for (int k = 0; k < count; ++k) {
      const level::Level level = testsupport::RandomLevel(random);
      const std::string base = (folder / ("level" + std::to_string(k))).string();
      for (auto [extension, bytes] : {std::pair{".lvl", level::EncodeLevel(level.field)},
                                      std::pair{".cre", level::EncodeCreatures(level.creatures)}})
        std::ofstream(base + extension, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      names.push_back(base);
    }
  }
  ~LevelFolder() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// "mbklevel check --quiet" over 1,000 pairs per iteration, as the program
// runs it: every pair read from disk and every problem listed.
void BM_CheckFromDisk(benchmark::State& state) {
  LevelFolder levels(1000);
  if (levels.names.empty()) return state.SkipWithError("no temporary folder");
  std::vector<std::string> args = {"check", "--quiet"};
  args.insert(args.end(), levels.names.begin(), levels.names.end());
  services::PosixFileSystem files;
  std::ostringstream out, err;
  std::istringstream in;
  mbklevel::Context io{files, out, err, in, {MBK_DATA_DIR}};
  for (auto _ : state) {
    if (mbklevel::RunProgram(args, io) != 0) return state.SkipWithError("a level was not sound");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(levels.names.size()));
  state.SetLabel("items are levels");
}
BENCHMARK(BM_CheckFromDisk)->Unit(benchmark::kMillisecond);

// One level read, drawn by the editor's code, turned into a compressed PNG
// and written, at the scale of the argument, in the test view (0) or the
// editor screen (1).
void BM_RenderLevel(benchmark::State& state) {
  LevelFolder levels(20);
  services::PosixFileSystem files;
  const auto view = state.range(1) == 0 ? mbklevel::View::Test : mbklevel::View::Editor;
  auto painter = mbklevel::LevelPainter::Create(files, {MBK_DATA_DIR}, view);
  if (!painter || levels.names.empty()) return state.SkipWithError("the data files are not built");
  const fs::path png = levels.folder / "out.png";
  std::ostringstream out, err;
  std::istringstream in;
  mbklevel::Context io{files, out, err, in, {MBK_DATA_DIR}};
  size_t k = 0, bytes = 0;
  // As a batch: one encoder for every level.
  platform::PngEncoder encoder;
  for (auto _ : state) {
    auto level = mbklevel::LoadLevel(files, mbklevel::NameLevel(levels.names[k++ % levels.names.size()]));
    (*painter)->Draw(*level);
    const std::span<const uint8_t> encoded =
        mbklevel::EncodePng(encoder, (*painter)->Screen(static_cast<int>(state.range(0))));
    bytes = encoded.size();
    if (!mbklevel::WriteFileBytes(io, png, encoded)) return state.SkipWithError("the PNG cannot be written");
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderLevel)->Args({1, 0})->Args({2, 0})->Args({2, 1})->Args({4, 0})->Unit(benchmark::kMillisecond);

// The PNG alone of a level drawn in the test view, at the scale of the
// argument: the part of a render that the encoder decides.
void BM_PngOfLevel(benchmark::State& state) {
  LevelFolder levels(20);
  services::PosixFileSystem files;
  auto painter = mbklevel::LevelPainter::Create(files, {MBK_DATA_DIR}, mbklevel::View::Test);
  if (!painter || levels.names.empty()) return state.SkipWithError("the data files are not built");
  auto level = mbklevel::LoadLevel(files, mbklevel::NameLevel(levels.names[0]));
  (*painter)->Draw(*level);
  const mbklevel::PictureView picture = (*painter)->Screen(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  platform::PngEncoder encoder;  // kept, as a batch keeps it
  for (auto _ : state) bytes = mbklevel::EncodePng(encoder, picture).size();
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PngOfLevel)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
