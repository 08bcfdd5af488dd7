// The level analysis: one level in memory, "mbklevel lint" over pairs on
// disk as the program runs it, and the editor's A view drawn.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/analysis_view.h"
#include "editor/commands.h"
#include "editor/data_files.h"
#include "editor/editor.h"
#include "level/analysis.h"
#include "level/format.h"
#include "mbklevel/commands.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"
#include "services/file_system.h"
#include "tests/support/random_level.h"

namespace {

namespace fs = std::filesystem;

std::vector<level::Level> RandomLevels(int count) {
  std::mt19937 random(18);
  std::vector<level::Level> levels;
  for (int k = 0; k < count; ++k) levels.push_back(testsupport::RandomLevel(random));
  return levels;
}

// One level analysed, the random levels of the tool's benchmarks (every
// block anywhere, 1..15 creatures).
void BM_Analyse(benchmark::State& state) {
  const std::vector<level::Level> levels = RandomLevels(256);
  size_t k = 0, findings = 0;
  for (auto _ : state) {
    const level::Analysis analysis = level::Analyse(levels[k++ % levels.size()]);
    findings += analysis.findings.size();
    benchmark::DoNotOptimize(findings);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items are levels");
}
BENCHMARK(BM_Analyse);

// Runs "mbklevel ARGS" once an iteration over FILES, LEVELS levels each.
void RunLint(benchmark::State& state, services::FileSystem& files, const std::vector<std::string>& args,
             size_t levels) {
  std::ostringstream out, err;
  std::istringstream in;
  mbklevel::Context io{files, out, err, in, {}};
  for (auto _ : state) benchmark::DoNotOptimize(mbklevel::RunProgram(args, io));
  if (!err.str().empty()) state.SkipWithError(err.str().c_str());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(levels));
  state.SetLabel("items are levels");
}

// "mbklevel lint --quiet" over 10,000 pairs in one folder per iteration,
// every pair read from disk as the program reads it.
void BM_LintFromDisk(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "mbk_lint_bench.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return state.SkipWithError("no temporary folder");
  const fs::path folder = pattern;
  std::vector<std::string> args = {"lint", "--quiet"};
  const std::vector<level::Level> levels = RandomLevels(10000);
  for (size_t k = 0; k < levels.size(); ++k) {
    const std::string base = (folder / ("level" + std::to_string(k))).string();
    for (auto [extension, bytes] : {std::pair{".lvl", level::EncodeLevel(levels[k].field)},
                                    std::pair{".cre", level::EncodeCreatures(levels[k].creatures)}})
      std::ofstream(base + extension, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    args.push_back(base);
  }
  services::PosixFileSystem files;
  RunLint(state, files, args, levels.size());
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_LintFromDisk)->Unit(benchmark::kMillisecond);

// The same lint over the same kind of 10,000 pairs, served from memory by
// a file layer whose calls only look up and copy bytes: everything the
// program does for a pair but the system's own work, which
// BM_LintFromDisk adds.
class FilesInMemory : public services::PosixFileSystem {
 public:
  // The files in the order they are read, so that finding one costs a
  // comparison of its name, not a look through a table larger than the
  // cache.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  int Open(const std::filesystem::path& path, int, uint32_t, int& fd) override {
    const auto file = Find(path);
    if (!file) return ENOENT;
    open_.push_back({file, 0});
    fd = static_cast<int>(open_.size()) - 1;
    return 0;
  }
  int Info(int fd, services::FileInfo& info) override {
    info.kind = services::FileKind::Regular;
    info.size = open_[fd].bytes->size();
    return 0;
  }
  int PathInfo(const std::filesystem::path& path, services::FileInfo& info) override {
    const auto file = Find(path);
    if (!file) return ENOENT;
    info.kind = services::FileKind::Regular;
    info.size = file->size();
    return 0;
  }
  int Read(int fd, uint8_t* data, size_t size, size_t& done) override {
    OpenFile& file = open_[fd];
    done = std::min(size, file.bytes->size() - file.at);
    std::copy_n(file.bytes->data() + file.at, done, data);
    file.at += done;
    return 0;
  }
  int Close(int fd) override {
    if (fd == static_cast<int>(open_.size()) - 1) open_.pop_back();
    return 0;
  }

 private:
  const std::vector<uint8_t>* Find(const std::filesystem::path& path) {
    for (size_t tried = 0; tried < files.size(); ++tried, next_ = (next_ + 1) % files.size())
      if (files[next_].first == path.native()) return &files[std::exchange(next_, (next_ + 1) % files.size())].second;
    return nullptr;
  }
  struct OpenFile {
    const std::vector<uint8_t>* bytes;
    size_t at;
  };
  std::vector<OpenFile> open_;
  size_t next_ = 0;
};

void BM_LintInMemory(benchmark::State& state) {
  FilesInMemory files;
  std::vector<std::string> args = {"lint", "--quiet"};
  const std::vector<level::Level> levels = RandomLevels(10000);
  for (size_t k = 0; k < levels.size(); ++k) {
    const std::string base = "level" + std::to_string(k);
    files.files.emplace_back(base + ".lvl", level::EncodeLevel(levels[k].field));
    files.files.emplace_back(base + ".cre", level::EncodeCreatures(levels[k].creatures));
    args.push_back(base);
  }
  RunLint(state, files, args, levels.size());
}
BENCHMARK(BM_LintInMemory)->Unit(benchmark::kMillisecond);

// What A does before it waits: the analysis, the test view, the overlay
// and the summary into the display memory.
void BM_AnalysisView(benchmark::State& state) {
  platform::HeadlessHost host;
  platform::Machine machine(host);
  services::PosixFileSystem files;
  editor::Editor editor(machine, files);
  machine.dataFolders = {MBK_DATA_DIR};
  if (!editor::LoadDataFiles(editor)) return state.SkipWithError("the data files are not built");
  const std::vector<level::Level> levels = RandomLevels(64);
  size_t k = 0;
  for (auto _ : state) {
    editor.state.level = levels[k++ % levels.size()];
    const level::Analysis analysis = level::Analyse(editor.state.level);
    editor::DrawTestView(editor);
    editor::DrawAnalysisOverlay(editor, analysis);
    editor::DrawAnalysisSummary(editor, analysis);
    benchmark::DoNotOptimize(machine.display.data());
  }
}
BENCHMARK(BM_AnalysisView)->Unit(benchmark::kMicrosecond);

}  // namespace
