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

std::string NoStateFolderReason() {
  const auto told = [](const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || value[0] == '\0') return name + " is not set";
    return name + " is '" + value + "', not an absolute path";
  };
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if ((state == nullptr || state[0] == '\0') && (home == nullptr || home[0] == '\0'))
    return "neither XDG_STATE_HOME nor HOME is set";
  return told("HOME") + ", and " + told("XDG_STATE_HOME");
}

LevelKeeper::LevelKeeper(fs::path folder, services::FileSystem& files, Clock clock, std::ostream& errors)
    : folder_(std::move(folder)), files_(files), clock_(std::move(clock)), errors_(errors) {}

void LevelKeeper::Watch(const level::Level& level) {
  level_ = &level;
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
    problem = NoStateFolderReason();
    // The state folder and those above it are made; the last one only for
    // its owner.
  } else if (auto made = services::MakeFolder(files_, folder_, 0700, services::Parents::Make); !made) {
    problem = folder_.string() + ": " + made.error().reason;
  } else if (auto saved = level::SaveLevelPair(files_, folder_, KeptBase, level); !saved) {
    problem = (folder_ / saved.error().file).string() + ": " + saved.error().reason;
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
  if (folder.empty()) return Fail(Error{"no level was kept: " + NoStateFolderReason()});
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
