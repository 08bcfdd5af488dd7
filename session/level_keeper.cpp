#include "session/level_keeper.h"

#include <cstdlib>
#include <utility>

#include "level/pair.h"

namespace session {

namespace fs = std::filesystem;

fs::path StateFolder() {
  // A relative value is to be ignored, as if it were not set.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
    return fs::path(state) / "mbkedit";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return fs::path(home) / ".local" / "state" / "mbkedit";
  return {};
}

LevelKeeper::LevelKeeper(fs::path folder, services::FileSystem& files, Clock clock, std::ostream& errors,
                         Writing writing)
    : folder_(std::move(folder)), files_(files), clock_(std::move(clock)), errors_(errors), writing_(writing) {}

LevelKeeper::~LevelKeeper() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void LevelKeeper::Watch(const level::Level& level) {
  FinishWriting();
  level_ = &level;
  kept_ = seen_ = level;
  failed_.reset();
  changedAt_ = clock_();
  nextLook_ = changedAt_ + LookInterval;
}

void LevelKeeper::Poll() {
  if (level_ == nullptr) return;
  if (inFlight_) Collect(false);
  const int64_t now = clock_();
  if (now < nextLook_) return;
  nextLook_ = now + LookInterval;
  if (*level_ != seen_) {
    seen_ = *level_;
    changedAt_ = now;
    return;
  }
  if (now - changedAt_ >= QuietTime && seen_ != kept_ && seen_ != failed_ && !inFlight_) {
    if (writing_ == Writing::InBackground)
      WriteInBackground(seen_);
    else
      Write(seen_);
  }
}

void LevelKeeper::KeepNow() {
  if (level_ == nullptr) return;
  FinishWriting();
  // A write that failed is tried once more at the end: the folder may have
  // been put right in the meantime.
  if (*level_ != kept_) Write(*level_);
}

void LevelKeeper::FinishWriting() {
  if (inFlight_) Collect(true);
}

void LevelKeeper::WriteInBackground(const level::Level& level) {
  {
    std::lock_guard lock(mutex_);
    toWrite_ = level;
    inFlight_ = true;
  }
  if (!writer_.joinable()) writer_ = std::thread([this] { Writer(); });
  changed_.notify_all();
}

void LevelKeeper::Writer() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || toWrite_.has_value(); });
    if (!toWrite_) return;
    level::Level level = std::move(*toWrite_);
    toWrite_.reset();
    lock.unlock();
    std::string problem = WriteProblem(level);
    lock.lock();
    written_ = Outcome{std::move(level), std::move(problem)};
    changed_.notify_all();
  }
}

void LevelKeeper::Collect(bool wait) {
  std::unique_lock lock(mutex_);
  if (wait) changed_.wait(lock, [this] { return written_.has_value(); });
  if (!written_) return;
  Outcome outcome = std::move(*written_);
  written_.reset();
  inFlight_ = false;
  lock.unlock();
  Settle(outcome.level, outcome.problem);
}

std::string LevelKeeper::WriteProblem(const level::Level& level) {
  std::string problem;
  if (folder_.empty()) {
    problem = "neither XDG_STATE_HOME nor HOME is set";
    // The state folder and those above it are made; the last one only for
    // its owner.
  } else if (auto made = services::MakeFolder(files_, folder_, 0700, services::Parents::Make); !made) {
    problem = folder_.string() + ": " + made.error().reason;
  } else if (auto saved = level::SaveLevelPair(files_, folder_, KeptBase, level); !saved) {
    problem = (folder_ / saved.error().file).string() + ": " + saved.error().reason;
  }
  return problem;
}

void LevelKeeper::Settle(const level::Level& level, const std::string& problem) {
  if (problem.empty()) {
    kept_ = level;
    failed_.reset();
    complained_ = false;
    ++writes_;
    return;
  }
  failed_ = level;
  if (!complained_) {
    errors_ << "mbkedit: the level in memory could not be kept (" << problem
            << "); the editor goes on, but save your work\n"
            << std::flush;
    complained_ = true;
  }
}

platform::Result<level::Level> ReadKeptLevel(services::FileSystem& files, const fs::path& folder) {
  using platform::Error;
  using platform::Fail;
  if (folder.empty()) return Fail(Error{"no level was kept: neither XDG_STATE_HOME nor HOME is set"});
  // The pair is written level file first; a level without its creature
  // file has no creatures.
  auto kept = level::LoadLevelPair(files, folder, KeptBase, {level::CreatureFile::Optional, std::nullopt});
  if (kept) return std::move(*kept);
  const level::PairRefusal& refusal = kept.error();
  // No level file is no level kept, the first run's state; anything else
  // is a kept pair refused.
  if (refusal.kind == level::PairRefusal::Kind::Missing && refusal.which == level::PairFile::Level)
    return Fail(Error{"no level was kept in " + folder.string()});
  return Fail(Error{level::Describe(refusal)});
}

}  // namespace session
