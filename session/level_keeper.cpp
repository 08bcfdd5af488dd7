#include "session/level_keeper.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

// The state folder must be the user's own, as a careful program keeps its
// private files: a folder, not a link to one, owned by the user the editor
// runs as, and not writable by anyone else. What is wrong with it, or an
// empty string.
std::string PrivateFolderProblem(services::FileSystem& files, const fs::path& folder) {
  services::FileInfo info;
  if (int error = files.LinkInfo(folder, info); error != 0) return std::strerror(error);
  if (info.kind == services::FileKind::Link) return "it is a symbolic link, not a folder of your own";
  if (info.kind != services::FileKind::Folder) return "it is not a folder";
  if (info.owner != files.EffectiveUser()) return "it belongs to another user (uid " + std::to_string(info.owner) + ")";
  if ((info.mode & 022) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.mode & 07777));
    return std::string("other users may write in it (mode ") + mode + ")";
  }
  return {};
}

// What a write that was cut off (a kill, a power cut) leaves behind: the
// hidden temporaries of the two files and the hidden second name of the
// old level file, ".level.lvl.tmpXXXXXX" and so on.
bool IsLeftover(const std::string& name, const std::string& of, const char* kind) {
  const std::string start = "." + of + kind;
  return name.size() == start.size() + 6 && name.compare(0, start.size(), start) == 0;
}

// Takes away what a cut-off write left. The level file is renamed first
// and the creature file second; a hidden old level file beside a creature
// file's temporary means the cut came between the two renames, so the old
// level file goes back to its name: the older complete pair is better
// than a new grid with the old creatures.
void TidyKeptFolder(services::FileSystem& files, const fs::path& folder) {
  const auto listed = services::ListFolder(files, folder);
  if (!listed) return;
  const std::string levelFile = std::string(KeptBase) + ".lvl";
  const std::string creatureFile = std::string(KeptBase) + ".cre";
  bool betweenRenames = false;
  for (const std::string& name : *listed)
    if (IsLeftover(name, creatureFile, ".tmp")) betweenRenames = true;
  for (const std::string& name : *listed) {
    if (IsLeftover(name, levelFile, ".old") && betweenRenames && files.Rename(folder / name, folder / levelFile) == 0)
      continue;
    if (IsLeftover(name, levelFile, ".old") || IsLeftover(name, levelFile, ".tmp") ||
        IsLeftover(name, creatureFile, ".tmp") || IsLeftover(name, KeptHistory, ".tmp"))
      files.Unlink(folder / name);
  }
}

}  // namespace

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

void LevelKeeper::Watch(const level::Level& level, const level::History* history) {
  FinishWriting();
  if (!folder_.empty() && PrivateFolderProblem(files_, folder_).empty()) TidyKeptFolder(files_, folder_);
  level_ = &level;
  history_ = history;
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

LevelKeeper::Job LevelKeeper::JobOf(const level::Level& level) const {
  Job job{level, std::nullopt};
  if (history_ != nullptr) job.history = history_->Encode();
  return job;
}

void LevelKeeper::WriteInBackground(const level::Level& level) {
  Job job = JobOf(level);
  {
    std::lock_guard lock(mutex_);
    toWrite_ = std::move(job);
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
    Job job = std::move(*toWrite_);
    toWrite_.reset();
    lock.unlock();
    std::string problem = WriteProblem(job);
    lock.lock();
    written_ = Outcome{std::move(job.level), std::move(problem)};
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

std::string LevelKeeper::WriteProblem(const Job& job) {
  std::string problem;
  if (folder_.empty()) {
    problem = NoStateFolderReason();
    // The state folder and those above it are made; the last one only for
    // its owner.
  } else if (auto made = services::MakeFolder(files_, folder_, 0700, services::Parents::Make); !made) {
    problem = folder_.string() + ": " + made.error().reason;
  } else if (std::string unsafe = PrivateFolderProblem(files_, folder_); !unsafe.empty()) {
    problem = folder_.string() + ": " + unsafe;
    // Nothing is written there, and the kept files are never reached
    // through a link.
  } else if (auto saved = level::SaveLevelPair(files_, folder_, KeptBase, job.level, services::Links::DoNotFollow);
             !saved) {
    problem = (folder_ / saved.error().file).string() + ": " + saved.error().reason;
  } else if (job.history) {
    // After the level, so that a history never runs ahead of the level it
    // belongs to; one that lags behind is caught up when it is read.
    if (auto kept = services::SaveFile(files_, folder_, {KeptHistory, *job.history, {}, services::Links::DoNotFollow});
        !kept)
      problem = (folder_ / KeptHistory).string() + ": " + kept.error().reason;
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
  if (folder.empty()) return Fail(Error{"no level was kept: " + NoStateFolderReason()});
  // The pair is written level file first; a level without its creature
  // file has no creatures.
  services::FileInfo info;
  if (files.LinkInfo(folder, info) == ENOENT) return Fail(Error{"no level was kept in " + folder.string()});
  if (std::string unsafe = PrivateFolderProblem(files, folder); !unsafe.empty())
    return Fail(Error{folder.string() + ": " + unsafe + "; the kept level is not read from it"});
  TidyKeptFolder(files, folder);
  auto kept = level::LoadLevelPair(files, folder, KeptBase,
                                   {level::CreatureFile::Optional, std::nullopt, services::Links::DoNotFollow});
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
  auto bytes = services::ReadWholeFile(files, path, Limit, services::Excess::Refuse, services::Links::DoNotFollow);
  if (!bytes && bytes.error().missing) return level::History(kept);
  if (!bytes) return Fail(Error{path.string() + ": " + bytes.error().reason});
  auto history = level::History::Decode(*bytes);
  if (!history) return Fail(Error{path.string() + ": " + history.error().message});
  history->Commit(kept);
  return std::move(*history);
}

}  // namespace session
