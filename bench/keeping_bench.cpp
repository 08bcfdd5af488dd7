// What keeping the level costs the program: the keeper at a poll that
// finds it is not yet time to look, a look that finds the level unchanged,
// and one write of the pair into the state folder (two files flushed to
// disk, and the folder), which happens once per settled change, alone and
// with a full undo history beside it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "level/level.h"
#include "services/file_system.h"
#include "session/level_keeper.h"

namespace {

struct Keeping {
  std::filesystem::path root;
  services::PosixFileSystem files;
  std::ostringstream errors;
  int64_t now = 0;
  level::Level level;
  session::LevelKeeper keeper{Folder(), files, [this] { return now; }, errors};

  std::filesystem::path Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mbk_keep_bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root = pattern;
    return root / "mbkedit";
  }
  Keeping() {
    for (int c = level::FirstColumn; c <= level::LastColumn; ++c) level.field.At(c, 10) = 1;
    level.creatures.count = 1;
    level.creatures.Record(1) = {true, level::Mombak, 4, 14};
    keeper.Watch(level);
  }
  ~Keeping() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// The program polls about once a millisecond while busy.
void BM_KeeperPollBetweenLooks(benchmark::State& state) {
  Keeping k;
  for (auto _ : state) {
    k.now += 1000;
    k.keeper.Poll();
  }
}
BENCHMARK(BM_KeeperPollBetweenLooks);

void BM_KeeperLookUnchanged(benchmark::State& state) {
  Keeping k;
  for (auto _ : state) {
    k.now += session::LookInterval;
    k.keeper.Poll();
  }
  if (k.keeper.writes() != 0) state.SkipWithError("an unchanged level was written");
}
BENCHMARK(BM_KeeperLookUnchanged);

void BM_KeeperWrite(benchmark::State& state) {
  Keeping k;
  int16_t block = 0;
  for (auto _ : state) {
    k.level.field.At(5, 5) = block = static_cast<int16_t>((block + 1) % 21);
    k.keeper.KeepNow();
  }
  if (k.keeper.writes() != static_cast<int>(state.iterations())) state.SkipWithError(k.errors.str().c_str());
}
BENCHMARK(BM_KeeperWrite)->Unit(benchmark::kMillisecond);

// The same write with an undo history of 10,000 one-cell steps beside it:
// a third file, flushed too.
void BM_KeeperWriteWithHistory(benchmark::State& state) {
  Keeping k;
  level::History history(k.level);
  for (int n = 0; n < 10'000; ++n) {
    int16_t& cell = k.level.field.cells()[n % level::CellCount];
    cell = static_cast<int16_t>((cell + 1) % level::BlockCount);
    history.Commit(k.level);
  }
  k.keeper.Watch(k.level, &history);
  int16_t block = 0;
  for (auto _ : state) {
    k.level.field.At(5, 5) = block = static_cast<int16_t>((block + 1) % 21);
    k.keeper.KeepNow();
  }
  if (k.keeper.writes() != static_cast<int>(state.iterations())) state.SkipWithError(k.errors.str().c_str());
}
BENCHMARK(BM_KeeperWriteWithHistory)->Unit(benchmark::kMillisecond);

// A disk whose every flush takes 20 ms (a busy or networked home folder),
// through the file layer; the keeper writing in the event loop's thread
// (0) or in its own (1). Timed: the poll that finds the change has
// settled, which is where the event loop would stop for the write.
class SlowFlushes : public services::PosixFileSystem {
 public:
  int Fsync(int fd) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return services::PosixFileSystem::Fsync(fd);
  }
};

void BM_KeeperWriteSlowDisk(benchmark::State& state) {
  Keeping k;
  SlowFlushes slow;
  const auto writing = state.range(0) == 0 ? session::Writing::InPlace : session::Writing::InBackground;
  session::LevelKeeper keeper{k.root / "slow", slow, [&k] { return k.now; }, k.errors, writing};
  keeper.Watch(k.level);
  int16_t block = 0;
  for (auto _ : state) {
    state.PauseTiming();
    k.level.field.At(5, 5) = block = static_cast<int16_t>((block + 1) % 21);
    k.now += session::LookInterval;
    keeper.Poll();  // sees the change
    k.now += session::QuietTime;
    state.ResumeTiming();
    keeper.Poll();  // the write is due
    state.PauseTiming();
    keeper.FinishWriting();
    state.ResumeTiming();
  }
  if (keeper.writes() != static_cast<int>(state.iterations())) state.SkipWithError(k.errors.str().c_str());
}
// A fixed count: the untimed flushes of the background case would
// otherwise run for minutes before the timed part adds up.
BENCHMARK(BM_KeeperWriteSlowDisk)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
