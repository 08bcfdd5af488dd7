// Keeping the level in memory safe from a quit without saving, a closed
// window, a signal, a crash or a power cut: a copy of it in the user's state
// folder, never in the level folder, written the way a level is saved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/level_format.h"
#include "editor/state.h"

namespace session {

// The base name of the kept pair in the state folder: "level.lvl" and
// "level.cre".
inline constexpr const char* KeptBase = "level";

// How often the level is looked at, and how long it must stay unchanged
// before it is written (so a drag is written once, when it is over).
constexpr int64_t LookInterval = 250'000;  // microseconds
constexpr int64_t QuietTime = 2'000'000;

// $XDG_STATE_HOME/mbkedit when that is an absolute path, otherwise
// $HOME/.local/state/mbkedit; empty when neither can be known.
std::filesystem::path StateFolder();

// The two files' bytes of a level, as a save writes them.
struct LevelBytes {
  std::vector<uint8_t> level;
  std::vector<uint8_t> creatures;
  bool operator==(const LevelBytes&) const = default;
};
LevelBytes BytesOf(const editor::EditorState& state);

class LevelKeeper {
 public:
  // Microseconds of a steady clock.
  using Clock = std::function<int64_t()>;

  LevelKeeper(std::filesystem::path folder, editor::FileLayer& files, Clock clock, std::ostream& errors);

  // The level to keep from now on. What it holds now counts as kept, so a
  // run that changes nothing never replaces a level kept by an earlier one.
  void Watch(const editor::EditorState& state);
  // At every poll: looks at the level at most every LookInterval and writes
  // it once it has stayed unchanged for QuietTime.
  void Poll();
  // Writes the level now unless the copy on disk already holds it, or the
  // same bytes failed to be written a moment ago.
  void KeepNow();

  const std::filesystem::path& folder() const { return folder_; }
  // How many times the level was written.
  int writes() const { return writes_; }

 private:
  void Write(const LevelBytes& bytes);

  std::filesystem::path folder_;
  editor::FileLayer& files_;
  Clock clock_;
  std::ostream& errors_;
  const editor::EditorState* state_ = nullptr;

  LevelBytes kept_;                   // what the state folder holds
  LevelBytes seen_;                   // the level at the last look
  std::optional<LevelBytes> failed_;  // bytes whose last write failed
  int64_t nextLook_ = 0;
  int64_t changedAt_ = 0;
  bool complained_ = false;  // one line on stderr until a write succeeds again
  int writes_ = 0;
};

// The kept level read back whole, or why there is none.
struct KeptLevel {
  editor::LevelField field;
  std::vector<editor::CreatureRecord> creatures;
};
struct KeptRead {
  std::optional<KeptLevel> level;
  std::string problem;  // when there is no level: one line saying why
};
KeptRead ReadKeptLevel(const std::filesystem::path& folder);

// Puts a kept level into the editor's state: the grid and the creature
// table (records past the count are cleared).
void PutLevel(const KeptLevel& kept, editor::EditorState& state);

}  // namespace session
