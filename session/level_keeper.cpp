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

LevelKeeper::LevelKeeper(fs::path folder, services::FileSystem& files, Clock clock, std::ostream& errors)
    : folder_(std::move(folder)), files_(files), clock_(std::move(clock)), errors_(errors) {}

void LevelKeeper::Watch(const level::Level& level, const level::History* history) {
  level_ = &level;
  history_ = history;
  kept_ = seen_ = level;
  failed_.reset();
  changedAt_ = clock_();
  nextLook_ = changedAt_ + LookInterval;
}

void LevelKeeper::Poll() {
  if (level_ == nullptr) return;
  const int64_t now = clock_();
  if (now < nextLook_) return;
  nextLook_ = now + LookInterval;
  if (*level_ != seen_) {
    seen_ = *level_;
    changedAt_ = now;
    return;
  }
  if (now - changedAt_ >= QuietTime && seen_ != kept_ && seen_ != failed_) Write(seen_);
}

void LevelKeeper::KeepNow() {
  if (level_ == nullptr) return;
  // A write that failed is tried once more at the end: the folder may have
  // been put right in the meantime.
  if (*level_ != kept_) Write(*level_);
}

void LevelKeeper::Write(const level::Level& level) {
  std::string problem;
  if (folder_.empty()) {
    problem = "neither XDG_STATE_HOME nor HOME is set";
    // The state folder and those above it are made; the last one only for
    // its owner.
  } else if (auto made = services::MakeFolder(files_, folder_, 0700, services::Parents::Make); !made) {
    problem = folder_.string() + ": " + made.error().reason;
  } else if (auto saved = level::SaveLevelPair(files_, folder_, KeptBase, level); !saved) {
    problem = (folder_ / saved.error().file).string() + ": " + saved.error().reason;
  } else if (history_ != nullptr) {
    // After the level, so that a history never runs ahead of the level it
    // belongs to; one that lags behind is caught up when it is read.
    const std::vector<uint8_t> bytes = history_->Encode();
    if (auto kept = services::SaveFile(files_, folder_, {KeptHistory, bytes}); !kept)
      problem = (folder_ / KeptHistory).string() + ": " + kept.error().reason;
  }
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

platform::Result<level::History> ReadKeptHistory(services::FileSystem& files, const fs::path& folder,
                                                 const level::Level& kept) {
  using platform::Error;
  using platform::Fail;
  const fs::path path = folder / KeptHistory;
  // Larger than any history the editor writes: anything longer is not one.
  constexpr size_t Limit = 2 * level::History::MemoryBudget;
  auto bytes = services::ReadWholeFile(files, path, Limit, services::Excess::Refuse);
  if (!bytes && bytes.error().missing) return level::History(kept);
  if (!bytes) return Fail(Error{path.string() + ": " + bytes.error().reason});
  auto history = level::History::Decode(*bytes);
  if (!history) return Fail(Error{path.string() + ": " + history.error().message});
  history->Commit(kept);
  return std::move(*history);
}

}  // namespace session
