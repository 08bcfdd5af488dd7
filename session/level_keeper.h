// Keeping the level in memory safe from a quit without saving, a closed
// window, a signal, a crash or a power cut: a copy of it in the user's state
// folder, never in the level folder, written the way a level is saved.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "level/history.h"
#include "level/level.h"
#include "services/file_system.h"

namespace session {

// The base name of the kept pair in the state folder: "level.lvl" and
// "level.cre".
inline constexpr const char* KeptBase = "level";
// The undo history kept beside it, written with it.
inline constexpr const char* KeptHistory = "level.undo";

// Each running editor keeps its level in a slot of its own, held by a lock
// on the slot's lock file for the life of the process. Slot 1 is "level"
// (level.lvl, level.cre, level.undo, level.lock), slot N "level-N".
inline constexpr int MostSlots = 64;
std::string SlotBase(int slot);

// A kept level taken back by LevelKeeper::Resume.
struct Resumed {
  level::Level level;
  std::string base;  // its slot's base name, for ReadKeptHistory
  // When other kept levels were waiting too: one line saying which one this
  // is and where the others are; empty otherwise.
  std::string note;
};

// How often the level is looked at, and how long it must stay unchanged
// before it is written (so a drag is written once, when it is over).
constexpr int64_t LookInterval = 250'000;  // microseconds
constexpr int64_t QuietTime = 2'000'000;

// $XDG_STATE_HOME/mbkedit when that is an absolute path, otherwise
// $HOME/.local/state/mbkedit; empty when neither can be known.
std::filesystem::path StateFolder();
// Why StateFolder is empty, in words: "neither XDG_STATE_HOME nor HOME is
// set", or what is wrong with the value given ("HOME is 'home/u', not an
// absolute path, and XDG_STATE_HOME is not set").
std::string NoStateFolderReason();

// Where a write that Poll starts happens: in the caller's thread, or in a
// thread of the keeper's own, so that a slow disk (three flushes to it) never
// holds up the program's event loop and its frames. The write at the end,
// KeepNow, is always the caller's.
enum class Writing { InPlace, InBackground };

class LevelKeeper {
 public:
  // Microseconds of a steady clock.
  using Clock = std::function<int64_t()>;

  LevelKeeper(std::filesystem::path folder, services::FileSystem& files, Clock clock, std::ostream& errors,
              Writing writing = Writing::InPlace);
  // Waits for a write in progress.
  ~LevelKeeper();
  LevelKeeper(const LevelKeeper&) = delete;
  LevelKeeper& operator=(const LevelKeeper&) = delete;

  // Before Watch, for --resume: among the kept levels whose slot no running
  // editor holds, the newest complete one, whose slot this keeper holds
  // from now on (so that its level is replaced only by this run's); or one
  // line saying why there is none.
  platform::Result<Resumed> Resume();

  // The level to keep from now on, and its history, which is written each
  // time the level is. What it holds now counts as kept, so a run that
  // changes nothing never replaces a level kept by an earlier one.
  void Watch(const level::Level& level, const level::History* history = nullptr);
  // At every poll: looks at the level at most every LookInterval and writes
  // it once it has stayed unchanged for QuietTime; takes in the outcome of a
  // write in the background that has finished.
  void Poll();
  // Writes the level now unless the copy on disk already holds it (after
  // a write in the background has finished).
  void KeepNow();
  // Waits for a write in the background and takes in its outcome.
  void FinishWriting();

  const std::filesystem::path& folder() const { return folder_; }
  // The slot this run keeps its level in; 0 until it holds one.
  int slot() const { return slot_; }
  // How many times the level was written.
  int writes() const { return writes_; }

 private:
  // What is written: the level and, when there is one, its history,
  // encoded in the caller's thread, where the editor changes it, under the
  // names of this run's slot.
  struct Job {
    level::Level level;
    std::optional<std::vector<uint8_t>> history;
    std::string base;
  };
  Job JobOf(const level::Level& level) const;
  // In the caller's thread: the folder made and checked, a slot held; an
  // empty string, or what is wrong.
  std::string Prepare();
  // The file work of a write, in either thread: what went wrong, or "".
  std::string WriteProblem(const Job& job);
  // The outcome of a write, in the caller's thread.
  void Settle(const level::Level& level, const std::string& problem);
  void Write(const level::Level& level);
  void WriteInBackground(const level::Level& level);
  void Collect(bool wait);
  void Writer();
  // Holds the lowest slot no running editor holds, unless one is held
  // already: an empty string, or what is wrong.
  std::string HoldSlot();

  std::filesystem::path folder_;
  services::FileSystem& files_;
  Clock clock_;
  std::ostream& errors_;
  const level::Level* level_ = nullptr;
  const level::History* history_ = nullptr;

  level::Level kept_;                   // what the state folder holds
  level::Level seen_;                   // the level at the last look
  std::optional<level::Level> failed_;  // the level whose last write failed
  int64_t nextLook_ = 0;
  int64_t changedAt_ = 0;
  bool complained_ = false;  // one line on stderr until a write succeeds again
  int writes_ = 0;

  // The writer thread, started at the first write it is given.
  Writing writing_;
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Job> toWrite_;  // given to the writer, not yet taken
  struct Outcome {
    level::Level level;
    std::string problem;
  };
  std::optional<Outcome> written_;  // finished, not yet taken in
  bool inFlight_ = false;           // given and not yet taken in
  bool stop_ = false;
  int slot_ = 0;
  services::FileLock lock_;  // of slot_
  bool slotKept_ = false;    // this run has written its slot
};

// The kept level of one slot read back and checked whole (the grid, and the
// creatures when their file is there), or one line saying why there is
// none. What a cut-off write left in that slot is taken away first: the
// caller holds the slot, or knows that no editor runs.
platform::Result<level::Level> ReadKeptLevel(services::FileSystem& files, const std::filesystem::path& folder,
                                             const std::string& base = KeptBase);

// The kept history, checked whole, leading to `kept`: what changed after it
// was last written (a drag cut off by a crash) is one more step. No history
// file is a history of no steps; a damaged or foreign one is one line
// saying what is wrong with it, and costs the history only.
platform::Result<level::History> ReadKeptHistory(services::FileSystem& files, const std::filesystem::path& folder,
                                                 const level::Level& kept, const std::string& base = KeptBase);

}  // namespace session
