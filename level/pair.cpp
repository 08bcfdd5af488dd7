/*
 * Reads, checks and writes the two files of a level. On the way in, what the file layer or a
 * decoder refuses becomes one PairRefusal, which Describe puts in words. Data goes from a base
 * name to a path, to bytes, and only then to a decoder: ReadLevelPair makes two reads through
 * ReadPairFile and looks for other spellings, and LoadLevelPair decodes what came back. The checks
 * of an added file work on a name and bytes alone and touch no folder. Saving encodes both files,
 * then asks FindLevelPair which spellings the folder holds.
 */
#include "level/pair.h"

#include <optional>
#include <utility>

#include "level/names.h"

namespace level {
namespace {

using Kind = PairRefusal::Kind;

const char* Extension(PairFile which) { return which == PairFile::Level ? ".lvl" : ".cre"; }

// The longest file of each kind that the format can hold.
size_t FormatLength(PairFile which) {
  // A creature file is measured with the full MaxCreatures, since its real count is not known
  // before it is read.
  return which == PairFile::Level ? LevelFileBytes : CreatureFileBytes(MaxCreatures);
}

PairRefusal Refused(Kind kind, PairFile which, const std::filesystem::path& file, const std::string& reason) {
  return {kind, which, file, reason, {}};
}

// The reason stays empty, because Describe words a damaged file from the FormatError alone.
PairRefusal Damaged(const std::filesystem::path& file, PairFile which, const FormatError& damage) {
  return {Kind::Damaged, which, file, "", damage};
}

// A file of a folder as a user names it: without the "./" of the current
// folder.
std::filesystem::path InFolder(const std::filesystem::path& folder, const std::string& name) {
  // The spelling compared, not the parts: a path made of "." to compare
  // with would cost as much as the read's own path.
  if (folder.empty() || folder.native() == ".") return name;
  // "levels" and "story.lvl" give "levels/story.lvl", while "." gives plain "story.lvl"; refusals
  // show the path in this form.
  return folder / name;
}

}  // namespace

std::string Describe(const PairRefusal& refusal) {
  const std::string file = refusal.file.string();
  switch (refusal.kind) {
    case Kind::Missing:
      return std::string(refusal.which == PairFile::Level ? "there is no level file " : "there is no creature file ") +
             file;
    case Kind::Damaged:
      return file + ": " + Describe(refusal.damage);
    // These two share the ending after the switch: the file, a colon and the stored reason. A kind
    // added without a case of its own would end there too.
    case Kind::Unreadable:
    case Kind::Unnamable:
      break;
  }
  return file + ": " + refusal.reason;
}

PairNames FindLevelPair(services::FileSystem& files, const std::filesystem::path& folder, const std::string& base) {
  // The names as the editor writes them are looked at first: the folder is
  // listed only when one of them is not there, so that reading many pairs
  // of a large folder does not list it once a pair.
  PairNames names{base + Extension(PairFile::Level), base + Extension(PairFile::Creatures)};
  services::FileInfo info;
  // Just the status counts, 0 meaning found: info is overwritten by the second call and not read.
  if (files.PathInfo(InFolder(folder, names.level), info) == 0 &&
      files.PathInfo(InFolder(folder, names.creatures), info) == 0)
    return names;
  const auto listed = services::ListFolder(files, folder);
  const std::vector<std::string> folderNames = listed ? *listed : std::vector<std::string>{};
  // Each file is looked for by itself, so the spellings may differ within a pair, such as
  // "LEVEL1.lvl" beside "LEVEL1.CRE".
  auto spelt = [&](PairFile which) {
    return FindLevelFile(folderNames, base, Extension(which)).value_or(base + Extension(which));
  };
  return {spelt(PairFile::Level), spelt(PairFile::Creatures)};
}

platform::Result<std::vector<uint8_t>, PairRefusal> ReadPairFile(services::FileSystem& files,
                                                                 const std::filesystem::path& file, PairFile which,
                                                                 const PairReading& reading) {
  // A limit takes the place of the format's length and changes what a longer file means. With a
  // limit of 1000, a level file of 1200 bytes is refused; with none, its first LevelFileBytes
  // bytes are taken.
  auto read =
      reading.refuseLongerThan
          ? services::ReadWholeFile(files, file, *reading.refuseLongerThan, services::Excess::Refuse, reading.links)
          : services::ReadWholeFile(files, file, FormatLength(which), services::Excess::Ignore, reading.links);
  // ReadLevelPair tries another spelling, or accepts an absent creature file, on Missing alone, so
  // other failures must keep a kind of their own.
  if (!read)
    return platform::Fail(
        Refused(read.error().missing ? Kind::Missing : Kind::Unreadable, which, file, read.error().reason));
  // The result type changes here, so a plain return of *read would copy the bytes.
  return std::move(*read);
}

// Takes the path as it stands and tries no other spelling: the caller passes a name already found,
// as FindLevelPair gives it.
platform::Result<LevelField, PairRefusal> LoadLevelFile(services::FileSystem& files, const std::filesystem::path& file,
                                                        const PairReading& reading) {
  const auto bytes = ReadPairFile(files, file, PairFile::Level, reading);
  if (!bytes) return platform::Fail(bytes.error());
  auto field = DecodeLevel(*bytes);
  if (!field) return platform::Fail(Damaged(file, PairFile::Level, field.error()));
  return *field;
}

// The same two steps as LoadLevelFile: a refusal to read passes through unchanged, and a decoding
// error gains the file's path.
platform::Result<std::vector<CreatureRecord>, PairRefusal> LoadCreatureFile(services::FileSystem& files,
                                                                            const std::filesystem::path& file,
                                                                            const PairReading& reading) {
  const auto bytes = ReadPairFile(files, file, PairFile::Creatures, reading);
  if (!bytes) return platform::Fail(bytes.error());
  auto records = DecodeCreatures(*bytes);
  if (!records) return platform::Fail(Damaged(file, PairFile::Creatures, records.error()));
  return *records;
}

platform::Result<PairBytes, PairRefusal> ReadLevelPair(services::FileSystem& files, const std::filesystem::path& folder,
                                                       const std::string& base, const PairReading& reading) {
  // Each file is read under the name the editor writes first; only a file
  // missing under it is looked for in other letters, so that reading many
  // pairs of a large folder does not list the folder once a pair.
  std::optional<std::vector<std::string>> listing;
  // Sets file even when the read fails, so that it names the path last tried. Both calls share the
  // listing, which is filled at most once.
  auto read = [&](PairFile which, std::filesystem::path& file) {
    const std::string written = base + Extension(which);
    file = InFolder(folder, written);
    auto bytes = ReadPairFile(files, file, which, reading);
    // A file that is there but cannot be read ends the search: its refusal is told, not hidden by
    // another spelling.
    if (bytes || bytes.error().kind != Kind::Missing) return bytes;
    if (!listing) {
      auto listed = services::ListFolder(files, folder);
      listing = listed ? std::move(*listed) : std::vector<std::string>{};
    }
    const std::string spelt = FindLevelFile(*listing, base, Extension(which)).value_or(written);
    // Reading the same name again would tell nothing new, so the first refusal stands, with the
    // lower-case path.
    if (spelt == written) return bytes;
    file = InFolder(folder, spelt);
    return ReadPairFile(files, file, which, reading);
  };
  PairBytes pair;
  auto level = read(PairFile::Level, pair.levelFile);
  if (!level) return platform::Fail(level.error());
  pair.level = std::move(*level);
  auto creatures = read(PairFile::Creatures, pair.creatureFile);
  // Absence alone is forgiven, and just for Optional: a creature file that is there but unreadable
  // refuses the pair in either mode.
  if (!creatures && !(creatures.error().kind == Kind::Missing && reading.creatures == CreatureFile::Optional))
    return platform::Fail(creatures.error());
  pair.hasCreatures = creatures.has_value();
  if (creatures) pair.creatures = std::move(*creatures);
  return pair;
}

platform::Result<Level, PairRefusal> LoadLevelPair(services::FileSystem& files, const std::filesystem::path& folder,
                                                   const std::string& base, const PairReading& reading) {
  const auto pair = ReadLevelPair(files, folder, base, reading);
  if (!pair) return platform::Fail(pair.error());
  Level level;
  // Both files are in memory by now, and the level is handed back only after each file present has
  // decoded.
  const auto field = DecodeLevel(pair->level);
  if (!field) return platform::Fail(Damaged(pair->levelFile, PairFile::Level, field.error()));
  level.field = *field;
  if (pair->hasCreatures) {
    const auto records = DecodeCreatures(pair->creatures);
    if (!records) return platform::Fail(Damaged(pair->creatureFile, PairFile::Creatures, records.error()));
    SetCreatures(level.creatures, *records);
  }
  return level;
}

platform::Result<void, PairRefusal> CheckLevelFileSize(const std::string& name, uint64_t size) {
  constexpr size_t ExtensionLength = 4;
  // "LEVEL1.CRE" splits into "LEVEL1" and ".CRE". A name of four characters or fewer gets no
  // extension, which keeps the subtraction from wrapping and leads to the first refusal below.
  const std::string extension = name.size() > ExtensionLength ? name.substr(name.size() - ExtensionLength) : "";
  const std::string base = name.substr(0, name.size() - extension.size());
  // A list of one name makes FindLevelFile a test of the extension: the base was cut from that
  // same name, so it matches.
  const bool creatures = FindLevelFile({name}, base, ".cre").has_value();
  const PairFile which = creatures ? PairFile::Creatures : PairFile::Level;
  if (!creatures && !FindLevelFile({name}, base, ".lvl"))
    return platform::Fail(Refused(Kind::Unnamable, which, name, "only .lvl and .cre files are levels"));
  // LoadableLevelBase judges ".lvl" names, so a creature file's base is given that extension for
  // the test.
  if (!LoadableLevelBase(base + ".lvl"))
    return platform::Fail(Refused(Kind::Unnamable, which, name,
                                  "the load prompt cannot take that name (at most " + std::to_string(MaxLevelName) +
                                      " characters, no dots, no blanks at either end, keyboard letters only)"));
  // The limit itself is allowed: 65536 bytes pass, 65537 do not.
  if (size > LargestAddedFile)
    return platform::Fail(
        Refused(Kind::Unreadable, which, name, std::to_string(size) + " bytes is too large for a level file"));
  return {};
}

platform::Result<void, PairRefusal> CheckLevelFile(const std::string& name, std::span<const uint8_t> bytes) {
  // Must come first: it keeps oversized input from the decoders, and after it a name that is not a
  // creature file's is a level file's.
  if (auto checked = CheckLevelFileSize(name, bytes.size()); !checked) return checked;
  const bool creatures = name.size() > 4 && FindLevelFile({name}, name.substr(0, name.size() - 4), ".cre").has_value();
  const PairFile which = creatures ? PairFile::Creatures : PairFile::Level;
  if (creatures) {
    if (auto decoded = DecodeCreatures(bytes); !decoded) return platform::Fail(Damaged(name, which, decoded.error()));
  } else if (auto decoded = DecodeLevel(bytes); !decoded) {
    return platform::Fail(Damaged(name, which, decoded.error()));
  }
  return {};
}

platform::Result<void, services::FileError> SaveLevelPair(services::FileSystem& files,
                                                          const std::filesystem::path& folder, const std::string& base,
                                                          const Level& level, services::Links links) {
  const std::vector<uint8_t> levelBytes = EncodeLevel(level.field);
  const std::vector<uint8_t> creatureBytes = EncodeCreatures(level.creatures);
  // A pair of this name spelt otherwise ("NAME.LVL") is the one the load
  // would find: the new pair replaces it instead of standing beside it. A
  // folder that cannot be listed is told by the save itself.
  const PairNames found = FindLevelPair(files, folder, base);
  // Gives a name only where the folder's spelling differs from the one about to be written: for
  // base "NAME", "NAME.LVL" is passed on and "NAME.lvl" gives an empty string.
  auto otherSpelling = [&](const std::string& spelt, PairFile which) {
    return spelt == base + Extension(which) ? std::string() : spelt;
  };
  return services::SaveFilePair(
      files, folder, {base + ".lvl", levelBytes, otherSpelling(found.level, PairFile::Level), links},
      {base + ".cre", creatureBytes, otherSpelling(found.creatures, PairFile::Creatures), links});
}

}  // namespace level
