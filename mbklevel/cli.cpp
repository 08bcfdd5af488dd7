#include "mbklevel/cli.h"

#include "level/format.h"

namespace mbklevel {

LevelName NameLevel(const std::string& name) {
  std::filesystem::path path(name);
  std::string base = path.filename().string();
  for (const char* extension : {".lvl", ".cre"})
    if (base.size() > 4 && base.ends_with(extension)) base.resize(base.size() - 4);
  std::filesystem::path folder = path.parent_path();
  return {folder.empty() ? std::filesystem::path(".") : folder, base};
}

std::string Shown(const std::filesystem::path& path) {
  std::string text = path.string();
  return text.starts_with("./") ? text.substr(2) : text;
}

platform::Result<PairBytes> ReadPair(services::FileSystem& files, const LevelName& name) {
  PairBytes pair;
  for (auto [path, bytes] :
       {std::pair{name.LevelFile(), &pair.level}, std::pair{name.CreatureFile(), &pair.creatures}}) {
    // A longer file is refused rather than cut, so that a length told is true.
    auto read = services::ReadWholeFile(files, path, ReadLimit, services::Excess::Refuse);
    if (!read) return platform::Fail(platform::Error{Shown(path) + ": " + read.error().reason});
    *bytes = std::move(*read);
  }
  return pair;
}

level::CreatureTable TableOf(std::span<const level::CreatureRecord> records) {
  level::CreatureTable table;
  table.count = static_cast<int16_t>(records.size());
  for (size_t i = 0; i < records.size() && i < level::MaxCreatures; ++i)
    table.Record(static_cast<int>(i) + 1) = records[i];
  return table;
}

namespace {

// A decoder's refusal in the lines of check: "FILE: offset N: value V: rule";
// a creature file cut short is told by its length.
platform::Error Refusal(const std::filesystem::path& file, const level::FormatError& e) {
  const std::string where = Shown(file) + ": offset " + std::to_string(e.offset) + ": value ";
  if (e.needed != 0)
    return {where + std::to_string(e.offset) + ": file is " + std::to_string(e.offset) + " bytes long, must be " +
            std::to_string(e.needed) + " for " + std::to_string(e.value) + (e.value == 1 ? " creature" : " creatures")};
  return {where + std::to_string(e.value) + ": " + e.message};
}

}  // namespace

platform::Result<level::Level> LoadLevel(services::FileSystem& files, const LevelName& name) {
  auto pair = ReadPair(files, name);
  if (!pair) return platform::Fail(pair.error());
  auto field = level::DecodeLevel(pair->level);
  if (!field) return platform::Fail(Refusal(name.LevelFile(), field.error()));
  auto records = level::DecodeCreatures(pair->creatures);
  if (!records) return platform::Fail(Refusal(name.CreatureFile(), records.error()));
  return level::Level{*field, TableOf(*records)};
}

const char* CreatureName(int type) {
  static constexpr const char* names[] = {"MOMBAK", "imp", "jellyfish", "spook", "crab", "spiky ball", "bat"};
  return level::IsCreatureType(type) ? names[type - 1] : "?";
}

}  // namespace mbklevel
