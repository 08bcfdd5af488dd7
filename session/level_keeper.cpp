#include "session/level_keeper.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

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

LevelBytes BytesOf(const editor::EditorState& state) {
  return {editor::EncodeLevel(state.field), editor::EncodeCreatures(state.creatures)};
}

LevelKeeper::LevelKeeper(fs::path folder, editor::FileLayer& files, Clock clock, std::ostream& errors)
    : folder_(std::move(folder)), files_(files), clock_(std::move(clock)), errors_(errors) {}

void LevelKeeper::Watch(const editor::EditorState& state) {
  state_ = &state;
  kept_ = seen_ = BytesOf(state);
  failed_.reset();
  changedAt_ = clock_();
  nextLook_ = changedAt_ + LookInterval;
}

void LevelKeeper::Poll() {
  if (state_ == nullptr) return;
  const int64_t now = clock_();
  if (now < nextLook_) return;
  nextLook_ = now + LookInterval;
  LevelBytes bytes = BytesOf(*state_);
  if (bytes != seen_) {
    seen_ = std::move(bytes);
    changedAt_ = now;
    return;
  }
  if (now - changedAt_ >= QuietTime && seen_ != kept_ && seen_ != failed_) Write(seen_);
}

void LevelKeeper::KeepNow() {
  if (state_ == nullptr) return;
  const LevelBytes bytes = BytesOf(*state_);
  // A write that failed is tried once more at the end: the folder may have
  // been put right in the meantime.
  if (bytes != kept_) Write(bytes);
}

namespace {

// The state folder and those above it; the last one only for its owner.
std::string MakeFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return {};
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
  if (ec) return ec.message();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  if (!fs::is_directory(folder, ec)) return "it is not a folder";
  return {};
}

}  // namespace

void LevelKeeper::Write(const LevelBytes& bytes) {
  std::string problem;
  if (folder_.empty()) {
    problem = "neither XDG_STATE_HOME nor HOME is set";
  } else if (std::string reason = MakeFolder(folder_); !reason.empty()) {
    problem = folder_.string() + ": " + reason;
  } else if (auto error = editor::SaveLevelPair(folder_, KeptBase, bytes.level, bytes.creatures, files_)) {
    problem = (folder_ / error->file).string() + ": " + error->reason;
  }
  if (problem.empty()) {
    kept_ = bytes;
    failed_.reset();
    complained_ = false;
    ++writes_;
    return;
  }
  failed_ = bytes;
  if (!complained_) {
    errors_ << "mbkedit: the level in memory could not be kept (" << problem
            << "); the editor goes on, but save your work\n"
            << std::flush;
    complained_ = true;
  }
}

KeptRead ReadKeptLevel(const fs::path& folder) {
  if (folder.empty()) return {std::nullopt, "no level was kept: neither XDG_STATE_HOME nor HOME is set"};
  const fs::path levelFile = folder / (std::string(KeptBase) + ".lvl");
  const fs::path creatureFile = folder / (std::string(KeptBase) + ".cre");
  const editor::ReadResult levelRead = editor::ReadWholeFile(levelFile, editor::LevelFileBytes);
  if (levelRead.status == editor::ReadStatus::Missing) return {std::nullopt, "no level was kept in " + folder.string()};
  if (levelRead.status == editor::ReadStatus::Failed)
    return {std::nullopt, levelFile.string() + " can't be read: " + levelRead.reason};
  const auto field = editor::DecodeLevel(levelRead.bytes);
  const auto damaged = [](const fs::path& file, const editor::FormatError& error) {
    return file.string() + " is damaged: offset " + std::to_string(error.offset) + " holds " +
           std::to_string(error.value) + ", " + error.message;
  };
  if (!field.ok()) return {std::nullopt, damaged(levelFile, field.error())};

  KeptLevel kept{field.value(), {}};
  const editor::ReadResult creatureRead =
      editor::ReadWholeFile(creatureFile, editor::CreatureFileBytes(editor::MaxCreatures));
  // The pair is written level file first; a level without its creature
  // file has none.
  if (creatureRead.status == editor::ReadStatus::Failed)
    return {std::nullopt, creatureFile.string() + " can't be read: " + creatureRead.reason};
  if (creatureRead.status == editor::ReadStatus::Ok) {
    const auto creatures = editor::DecodeCreatures(creatureRead.bytes);
    if (!creatures.ok()) return {std::nullopt, damaged(creatureFile, creatures.error())};
    kept.creatures = creatures.value();
  }
  return {std::move(kept), {}};
}

void PutLevel(const KeptLevel& kept, editor::EditorState& state) {
  state.field = kept.field;
  state.creatures = {};
  state.creatures.count = static_cast<int16_t>(kept.creatures.size());
  for (size_t i = 0; i < kept.creatures.size(); ++i)
    state.creatures.Record(static_cast<int>(i) + 1) = kept.creatures[i];
}

}  // namespace session
