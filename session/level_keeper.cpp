#include "session/level_keeper.h"

#include <algorithm>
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

std::string SlotBase(int slot) { return slot == 1 ? KeptBase : std::string(KeptBase) + "-" + std::to_string(slot); }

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

// Takes away what a cut-off write of one slot left. The level file is
// renamed first and the creature file second; a hidden old level file
// beside a creature file's temporary means the cut came between the two
// renames, so the old level file goes back to its name: the older complete
// pair is better than a new grid with the old creatures. Only the holder
// of a slot may tidy it: another editor's write may be under way.
void TidyKeptFolder(services::FileSystem& files, const fs::path& folder, const std::string& base) {
  const auto listed = services::ListFolder(files, folder);
  if (!listed) return;
  const std::string levelFile = base + ".lvl";
  const std::string creatureFile = base + ".cre";
  const std::string historyFile = base + ".undo";
  bool betweenRenames = false;
  for (const std::string& name : *listed)
    if (IsLeftover(name, creatureFile, ".tmp")) betweenRenames = true;
  for (const std::string& name : *listed) {
    if (IsLeftover(name, levelFile, ".old") && betweenRenames && files.Rename(folder / name, folder / levelFile) == 0)
      continue;
    if (IsLeftover(name, levelFile, ".old") || IsLeftover(name, levelFile, ".tmp") ||
        IsLeftover(name, creatureFile, ".tmp") || IsLeftover(name, historyFile, ".tmp"))
      files.Unlink(folder / name);
  }
}

// The slot a kept name belongs to: "level.lvl" is 1, "level-12.lvl" 12;
// 0 for a name of no slot or another ending.
int SlotOf(const std::string& name, const std::string& ending) {
  const std::string start = KeptBase;
  if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0) return 0;
  const std::string base = name.substr(0, name.size() - ending.size());
  if (base == start) return 1;
  if (base.size() < start.size() + 2 || base.compare(0, start.size() + 1, start + "-") != 0) return 0;
  const std::string digits = base.substr(start.size() + 1);
  if (digits.size() > 2 || digits[0] == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const int slot = std::stoi(digits);
  return slot >= 2 && slot <= MostSlots ? slot : 0;
}

fs::path LockFile(const fs::path& folder, int slot) { return folder / (SlotBase(slot) + ".lock"); }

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
  Job job{level, std::nullopt, SlotBase(slot_)};
  if (history_ != nullptr) job.history = history_->Encode();
  return job;
}

void LevelKeeper::WriteInBackground(const level::Level& level) {
  // The folder and the slot are made sure of here, in the caller's thread,
  // which alone touches the slot; only the files' writing goes to the
  // writer.
  if (std::string problem = Prepare(); !problem.empty()) return Settle(level, problem);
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

std::string LevelKeeper::Prepare() {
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
  } else if (std::string slot = HoldSlot(); !slot.empty()) {
    problem = slot;
  }
  return problem;
}

void LevelKeeper::Write(const level::Level& level) {
  if (std::string problem = Prepare(); !problem.empty()) return Settle(level, problem);
  Settle(level, WriteProblem(JobOf(level)));
}

std::string LevelKeeper::WriteProblem(const Job& job) {
  std::string problem;
  if (auto saved = level::SaveLevelPair(files_, folder_, job.base, job.level, services::Links::DoNotFollow); !saved) {
    problem = (folder_ / saved.error().file).string() + ": " + saved.error().reason;
  } else if (job.history) {
    // After the level, so that a history never runs ahead of the level it
    // belongs to; one that lags behind is caught up when it is read.
    const std::string historyFile = job.base + ".undo";
    if (auto kept = services::SaveFile(files_, folder_, {historyFile, *job.history, {}, services::Links::DoNotFollow});
        !kept)
      problem = (folder_ / historyFile).string() + ": " + kept.error().reason;
  }
  return problem;
}

void LevelKeeper::Settle(const level::Level& level, const std::string& problem) {
  if (!problem.empty() && lock_.held() && !slotKept_) {
    // A slot this run has kept nothing in is given back, lock file and all:
    // what an earlier run kept there waits for a --resume as before.
    files_.Unlink(LockFile(folder_, slot_));
    lock_.Release();
    slot_ = 0;
  }
  if (problem.empty()) {
    slotKept_ = true;
    slotKept_ = true;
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

std::string LevelKeeper::HoldSlot() {
  if (lock_.held()) return {};
  for (int slot = 1; slot <= MostSlots; ++slot) {
    const fs::path path = LockFile(folder_, slot);
    auto lock = services::TakeLock(files_, path);
    if (!lock) return path.string() + ": " + lock.error().reason;
    if (!lock->held()) continue;  // another editor's
    lock_ = std::move(*lock);
    slot_ = slot;
    TidyKeptFolder(files_, folder_, SlotBase(slot));
    return {};
  }
  return folder_.string() + ": all " + std::to_string(MostSlots) + " slots are held by running editors";
}

platform::Result<Resumed> LevelKeeper::Resume() {
  using platform::Error;
  using platform::Fail;
  if (folder_.empty()) return Fail(Error{"no level was kept: " + NoStateFolderReason()});
  services::FileInfo info;
  if (files_.LinkInfo(folder_, info) == ENOENT) return Fail(Error{"no level was kept in " + folder_.string()});
  if (std::string unsafe = PrivateFolderProblem(files_, folder_); !unsafe.empty())
    return Fail(Error{folder_.string() + ": " + unsafe + "; the kept level is not read from it"});
  const auto listed = services::ListFolder(files_, folder_);
  if (!listed) return Fail(Error{folder_.string() + ": " + listed.error().reason});
  std::vector<int> slots;
  for (const std::string& name : *listed)
    if (int slot = SlotOf(name, ".lvl"); slot != 0) slots.push_back(slot);
  std::sort(slots.begin(), slots.end());

  struct Waiting {
    int slot;
    services::FileLock lock;
    level::Level level;
    int64_t modified;
  };
  std::vector<Waiting> waiting;
  std::string refused;  // why the first kept level that could not be read was refused
  bool running = false;
  for (int slot : slots) {
    auto lock = services::TakeLock(files_, LockFile(folder_, slot));
    if (!lock) {
      if (refused.empty()) refused = (LockFile(folder_, slot)).string() + ": " + lock.error().reason;
      continue;
    }
    if (!lock->held()) {
      running = true;  // a running editor's own, not to be touched
      continue;
    }
    auto kept = ReadKeptLevel(files_, folder_, SlotBase(slot));
    if (!kept) {
      if (refused.empty() && kept.error().message.rfind("no level was kept", 0) != 0) refused = kept.error().message;
      continue;
    }
    services::FileInfo file;
    files_.LinkInfo(folder_ / (SlotBase(slot) + ".lvl"), file);
    waiting.push_back({slot, std::move(*lock), std::move(*kept), file.modified});
  }
  if (waiting.empty()) {
    if (!refused.empty()) return Fail(Error{refused});
    if (running)
      return Fail(Error{"the only levels kept in " + folder_.string() + " are those of editors still running"});
    return Fail(Error{"no level was kept in " + folder_.string()});
  }
  // The newest; of two kept at one moment, the lower slot.
  auto newest = waiting.begin();
  for (auto it = waiting.begin(); it != waiting.end(); ++it)
    if (it->modified > newest->modified) newest = it;
  Resumed resumed{std::move(newest->level), SlotBase(newest->slot), {}};
  if (waiting.size() > 1) {
    resumed.note = "resumed the newest of " + std::to_string(waiting.size()) + " kept levels, " +
                   (folder_ / (resumed.base + ".lvl")).string() + "; the other" +
                   (waiting.size() > 2 ? "s are" : " is") + " still there:";
    for (const Waiting& other : waiting)
      if (other.slot != newest->slot) resumed.note += " " + (folder_ / (SlotBase(other.slot) + ".lvl")).string();
  }
  lock_ = std::move(newest->lock);
  slot_ = newest->slot;
  slotKept_ = true;
  return resumed;
}

platform::Result<level::Level> ReadKeptLevel(services::FileSystem& files, const fs::path& folder,
                                             const std::string& base) {
  using platform::Error;
  using platform::Fail;
  if (folder.empty()) return Fail(Error{"no level was kept: " + NoStateFolderReason()});
  // The pair is written level file first; a level without its creature
  // file has no creatures.
  services::FileInfo info;
  if (files.LinkInfo(folder, info) == ENOENT) return Fail(Error{"no level was kept in " + folder.string()});
  if (std::string unsafe = PrivateFolderProblem(files, folder); !unsafe.empty())
    return Fail(Error{folder.string() + ": " + unsafe + "; the kept level is not read from it"});
  TidyKeptFolder(files, folder, base);
  auto kept = level::LoadLevelPair(files, folder, base,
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
                                                 const level::Level& kept, const std::string& base) {
  using platform::Error;
  using platform::Fail;
  const fs::path path = folder / (base + ".undo");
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
