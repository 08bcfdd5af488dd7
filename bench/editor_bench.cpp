// The editor's own hot paths on the headless host: the full redraw, a paint
// with and without the joining of border lines, and one idle event pass.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "editor/editor.h"
#include "platform/headless/headless_host.h"

namespace {

// A started editor whose script never runs out while it is measured.
struct Session {
  platform::HeadlessHost host;
  platform::Machine machine{host};
  editor::Editor editor{machine};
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
    for (int row = editor::FirstRow; row <= editor::LastRow; ++row)
      for (int column = editor::FirstColumn; column <= editor::LastColumn; ++column)
        editor.state.field.At(column, row) = static_cast<int16_t>((column * 7 + row * 3) % 21);
  }
  ~Session() {
    std::error_code ec;
    std::filesystem::remove_all(machine.workFolder, ec);
  }
};

void BM_RedrawScreen(benchmark::State& state) {
  auto s = std::make_unique<Session>();
  if (!s->started) return state.SkipWithError("the data files are not built");
  s->editor.state.placingCreatures = static_cast<int16_t>(state.range(0) ? -1 : 0);
  for (int i = 1; i <= 3; ++i) {
    s->editor.state.creatures.Record(i) = {-1, static_cast<int16_t>(i), static_cast<int16_t>(4 * i), 6};
    s->editor.state.creatures.count = static_cast<int16_t>(i);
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
  s->machine.keyboard.shiftFlags = static_cast<uint16_t>(state.range(0) ? platform::shift::LeftShift : 0);
  s->editor.state.currentBlock = 1;
  int cell = 0;
  for (auto _ : state) {
    auto column = static_cast<int16_t>(2 + cell % 29);
    auto row = static_cast<int16_t>(2 + cell / 29);
    editor::PaintCell(s->editor, column, row);
    cell = (cell + 1) % editor::CellCount;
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
