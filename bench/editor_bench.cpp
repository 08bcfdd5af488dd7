// The editor's own hot paths on the headless host: the full redraw, a paint
// with and without the joining of border lines, and one idle event pass.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "editor/commands.h"
#include "editor/creatures.h"
#include "editor/dialogues.h"
#include "editor/editor.h"
#include "editor/event_loop.h"
#include "editor/images.h"
#include "editor/painting.h"
#include "editor/screen.h"
#include "editor/screen_layout.h"
#include "editor/start.h"
#include "platform/headless/headless_host.h"

namespace {

// A started editor whose script never runs out while it is measured.
struct Session {
  platform::HeadlessHost host;
  platform::Machine machine{host};
  services::PosixFileSystem files;
  editor::Editor editor{machine, files};
  bool started = false;
  Session() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mbk_bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) machine.workFolder = pattern;
    machine.dataFolders = {MBK_DATA_DIR};
    host.Wait(1 << 30);
    try {
      editor::StartUp(editor);
      started = true;
    } catch (const platform::ProgramExit&) {
    }
    // A level with walls and items, so the redraw is not of empty cells only.
    for (int row = level::FirstRow; row <= level::LastRow; ++row)
      for (int column = level::FirstColumn; column <= level::LastColumn; ++column)
        editor.state.level.field.At(column, row) = static_cast<int16_t>((column * 7 + row * 3) % 21);
  }
  ~Session() {
    std::error_code ec;
    std::filesystem::remove_all(machine.workFolder, ec);
  }
};

void BM_RedrawScreen(benchmark::State& state) {
  auto s = std::make_unique<Session>();
  if (!s->started) return state.SkipWithError("the data files are not built");
  s->editor.state.mode = state.range(0) ? editor::PlacingMode::Creatures : editor::PlacingMode::Blocks;
  for (int i = 1; i <= 3; ++i) {
    s->editor.state.level.creatures.Record(i) = {true, static_cast<int16_t>(i), static_cast<int16_t>(4 * i), 6};
    s->editor.state.level.creatures.count = static_cast<int16_t>(i);
  }
  for (auto _ : state) {
    editor::RedrawScreen(s->editor);
    benchmark::DoNotOptimize(s->machine.display.data());
  }
}
BENCHMARK(BM_RedrawScreen)->ArgName("creatures")->Arg(0)->Arg(1);

void BM_PaintCell(benchmark::State& state) {
  auto s = std::make_unique<Session>();
  if (!s->started) return state.SkipWithError("the data files are not built");
  // The level holds border pieces all over, so joining has neighbours to shape.
  const editor::Joining joining = state.range(0) ? editor::Joining::On : editor::Joining::Off;
  s->editor.state.currentBlock = 1;
  int cell = 0;
  for (auto _ : state) {
    auto column = static_cast<int16_t>(2 + cell % 29);
    auto row = static_cast<int16_t>(2 + cell / 29);
    editor::PaintCell(s->editor, column, row, joining);
    cell = (cell + 1) % level::CellCount;
    benchmark::DoNotOptimize(s->machine.display.data());
  }
}
BENCHMARK(BM_PaintCell)->ArgName("shift")->Arg(0)->Arg(1);

// The pointer rests over the grid, no button, no key: what the loop does
// over and over while the user is not acting.
void BM_IdleEventPass(benchmark::State& state) {
  auto s = std::make_unique<Session>();
  if (!s->started) return state.SkipWithError("the data files are not built");
  for (auto _ : state) editor::RunEventPass(s->editor);
}
BENCHMARK(BM_IdleEventPass);

}  // namespace
