// A level's pair of files in a folder: base + ".lvl" and base + ".cre",
// found as the folder spells them, read and checked whole, and written the
// safe way of the file layer, so that the editor and every other program
// on the core load and save a level alike and tell a refused pair in the
// same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "level/format.h"
#include "level/level.h"
#include "platform/result.h"
#include "services/file_system.h"

namespace level {

enum class PairFile { Level, Creatures };

// Why a pair, or one file of it, was not taken. Describe puts every kind
// in words; a program may put its own words around them (the editor's
// dialogue keeps its lines), but never a second wording of its own.
struct PairRefusal {
  enum class Kind {
    Missing,     // the file is not there
    Unreadable,  // the file layer could not read it: reason
    Damaged,     // its bytes break the format: damage
    Unnamable,   // a name the load cannot reach (a file added from elsewhere): reason
  };
  Kind kind = Kind::Missing;
  PairFile which = PairFile::Level;
  std::filesystem::path file;  // the path read (a name alone in the current folder "."), as it is told
  std::string reason;
  FormatError damage;
  bool operator==(const PairRefusal&) const = default;
};

// "there is no level file levels/story.lvl", "there is no creature file …",
// "levels/story.lvl: Is a directory", "levels/story.lvl: offset 100 holds
// 21, block number must be 0..20", "level.cre: the file ends at byte 8, and
// 3 creatures need 20".
std::string Describe(const PairRefusal& refusal);

// Whether a pair needs its creature file: the level tool refuses a pair
// without one; the kept level without one has no creatures.
enum class CreatureFile { Required, Optional };

struct PairReading {
  CreatureFile creatures = CreatureFile::Required;
  // Nothing: each file is read as far as its format goes and the rest is
  // ignored, as the editor loads. A limit: a file longer than it is refused
  // rather than cut, so that a length told of it is true (the level tool).
  std::optional<size_t> refuseLongerThan;
  // DoNotFollow: a file that is a symbolic link is refused as unreadable.
  services::Links links = services::Links::Follow;
};

// The names of a pair as the folder spells them: the lower-case name the
// editor writes, or else one with the extension in other letters
// ("LEVEL1.LVL", as DOS wrote it); the lower-case name when there is
// neither. A folder that cannot be listed gives the lower-case names, and
// their read tells why.
struct PairNames {
  std::string level, creatures;
};
PairNames FindLevelPair(services::FileSystem& files, const std::filesystem::path& folder, const std::string& base);

// One file of a pair read whole (never created), or why not.
platform::Result<std::vector<uint8_t>, PairRefusal> ReadPairFile(services::FileSystem& files,
                                                                 const std::filesystem::path& file, PairFile which,
                                                                 const PairReading& reading = {});
// One file of a pair read and decoded: for a dialogue that asks between
// the two.
platform::Result<LevelField, PairRefusal> LoadLevelFile(services::FileSystem& files, const std::filesystem::path& file,
                                                        const PairReading& reading = {});
platform::Result<std::vector<CreatureRecord>, PairRefusal> LoadCreatureFile(services::FileSystem& files,
                                                                            const std::filesystem::path& file,
                                                                            const PairReading& reading = {});

// Both files of a pair as they are on disk, and which files they were;
// hasCreatures is false when an optional creature file is not there.
struct PairBytes {
  std::filesystem::path levelFile, creatureFile;
  std::vector<uint8_t> level, creatures;
  bool hasCreatures = true;
};
platform::Result<PairBytes, PairRefusal> ReadLevelPair(services::FileSystem& files, const std::filesystem::path& folder,
                                                       const std::string& base, const PairReading& reading = {});

// The pair of base in folder, found by FindLevelPair, read and checked
// whole before anything is given back: the level, or the first refusal
// (the level file's before the creature file's).
platform::Result<Level, PairRefusal> LoadLevelPair(services::FileSystem& files, const std::filesystem::path& folder,
                                                   const std::string& base, const PairReading& reading = {});

// Anything much larger than a level file (493 bytes) or a creature file
// (at most 92) is not one.
constexpr size_t LargestAddedFile = 65536;

// Whether a file that a user adds to a level folder from elsewhere (the
// page, from their disk) is one the load takes whole: a ".lvl" or ".cre"
// name (the extension in any letters) whose base the load prompt can take
// (LoadableLevelBase), at most LargestAddedFile bytes, that decodes.
platform::Result<void, PairRefusal> CheckLevelFile(const std::string& name, std::span<const uint8_t> bytes);
// The part of that check that needs only the name and the size, so that a
// file far too large is refused before it is read.
platform::Result<void, PairRefusal> CheckLevelFileSize(const std::string& name, uint64_t size);

// Both files are replaced only once both are complete on disk; on a
// failure the old pair is as it was and the error names the file. A pair
// of the base name with extensions in other letters ("NAME.LVL") is
// replaced by the new one, written in lower case. With
// Links::DoNotFollow a name that is a symbolic link is replaced itself, not
// written through.
platform::Result<void, services::FileError> SaveLevelPair(services::FileSystem& files,
                                                          const std::filesystem::path& folder, const std::string& base,
                                                          const Level& level,
                                                          services::Links links = services::Links::Follow);

}  // namespace level
