// What the undo history costs with 10,000 steps held: an undo and a redo
// in the editor (the step and the full redraw that shows it), the same in
// the history alone, a new step once the budget is full (the oldest makes
// room), and the file the keeper writes and --resume reads. The counters
// give the memory the history holds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "editor/editor.h"
#include "editor/start.h"
#include "editor/undo.h"
#include "level/history.h"
#include "platform/headless/headless_host.h"

namespace {

constexpr int Steps = 10'000;

// Drags of four cells, as a user makes most steps.
level::History DragHistory(level::Level& level) {
  std::mt19937 random(5);
  level::History history(level);
  for (int n = 0; n < Steps; ++n) {
    const int first = static_cast<int>(random() % (level::CellCount - 4));
    // Each cell changes, so that every drag is a step.
    for (int i = 0; i < 4; ++i) {
      int16_t& cell = level.field.cells()[first + i];
      cell = static_cast<int16_t>((cell + 1 + static_cast<int>(random() % 20)) % level::BlockCount);
    }
    history.Commit(level);
  }
  return history;
}

void Count(benchmark::State& state, const level::History& history) {
  state.counters["steps"] = static_cast<double>(history.UndoSteps() + history.RedoSteps());
  state.counters["bytes"] = static_cast<double>(history.MemoryBytes());
}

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
  }
  ~Session() {
    std::error_code ec;
    std::filesystem::remove_all(machine.workFolder, ec);
  }
};

// Ctrl+Z then Ctrl+Y in the editor, each with the full redraw it shows.
void BM_EditorUndoRedo(benchmark::State& state) {
  auto s = std::make_unique<Session>();
  if (!s->started) return state.SkipWithError("the data files are not built");
  s->editor.history = DragHistory(s->editor.state.level);
  for (auto _ : state) {
    editor::MoveInHistory(s->editor, editor::HistoryMove::Undo);
    editor::MoveInHistory(s->editor, editor::HistoryMove::Redo);
  }
  if (s->machine.bellCount != 0) state.SkipWithError("an undo or redo found no step");
  Count(state, s->editor.history);
}
BENCHMARK(BM_EditorUndoRedo);

// The steps alone: one undo and one redo.
void BM_HistoryUndoRedo(benchmark::State& state) {
  level::Level level;
  level::History history = DragHistory(level);
  for (auto _ : state) {
    history.Undo(level);
    history.Redo(level);
  }
  Count(state, history);
}
BENCHMARK(BM_HistoryUndoRedo);

// Undoing all 10,000 steps and redoing them.
void BM_HistoryUndoAllRedoAll(benchmark::State& state) {
  level::Level level;
  level::History history = DragHistory(level);
  for (auto _ : state) {
    while (history.Undo(level)) {
    }
    while (history.Redo(level)) {
    }
  }
  Count(state, history);
}
BENCHMARK(BM_HistoryUndoAllRedoAll)->Unit(benchmark::kMillisecond);

// A new step with the budget full of steps that rewrite the whole grid:
// the oldest are dropped, the worst a commit does.
void BM_HistoryCommitWhenFull(benchmark::State& state) {
  level::Level level;
  level::History history(level);
  int16_t n = 0;
  auto next = [&] {
    n = static_cast<int16_t>((n + 1) % level::BlockCount);
    level.field.cells().fill(n);
    level.field.cells()[0] = static_cast<int16_t>((n + 1) % level::BlockCount);
  };
  while (history.DroppedSteps() == 0) {
    next();
    history.Commit(level);
  }
  for (auto _ : state) {
    next();
    history.Commit(level);
  }
  Count(state, history);
}
BENCHMARK(BM_HistoryCommitWhenFull);

// The file of 10,000 steps, written with the kept level and read at --resume.
void BM_HistoryEncode(benchmark::State& state) {
  level::Level level;
  const level::History history = DragHistory(level);
  size_t bytes = 0;
  for (auto _ : state) bytes = history.Encode().size();
  state.counters["file"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HistoryEncode)->Unit(benchmark::kMicrosecond);

void BM_HistoryDecode(benchmark::State& state) {
  level::Level level;
  const std::vector<uint8_t> file = DragHistory(level).Encode();
  for (auto _ : state) {
    auto read = level::History::Decode(file);
    if (!read) return state.SkipWithError(read.error().message.c_str());
    benchmark::DoNotOptimize(read->UndoSteps());
  }
}
BENCHMARK(BM_HistoryDecode)->Unit(benchmark::kMillisecond);

}  // namespace
