#include "mbklevel/cli.h"

#include "level/names.h"

namespace mbklevel {

LevelName NameLevel(const std::string& name) {
  std::filesystem::path path(name);
  std::string base = path.filename().string();
  // The extension in any letters, as the load finds the files.
  for (const char* extension : {".lvl", ".cre"})
    if (base.size() > 4 && level::FindLevelFile({base}, base.substr(0, base.size() - 4), extension))
      base.resize(base.size() - 4);
  std::filesystem::path folder = path.parent_path();
  return {folder.empty() ? std::filesystem::path(".") : folder, base};
}

std::string Shown(const std::filesystem::path& path) {
  std::string text = path.string();
  return text.starts_with("./") ? text.substr(2) : text;
}

namespace {

// A longer file is refused rather than cut, so that a length told is true.
const level::PairReading ToolReading{level::CreatureFile::Required, ReadLimit};

}  // namespace

platform::Result<level::PairBytes> ReadPair(services::FileSystem& files, const LevelName& name) {
  auto pair = level::ReadLevelPair(files, name.folder, name.base, ToolReading);
  if (!pair) return platform::Fail(platform::Error{level::Describe(pair.error())});
  return std::move(*pair);
}

platform::Result<level::Level> LoadLevel(services::FileSystem& files, const LevelName& name) {
  auto loaded = level::LoadLevelPair(files, name.folder, name.base, ToolReading);
  if (!loaded) return platform::Fail(platform::Error{level::Describe(loaded.error())});
  return std::move(*loaded);
}

const char* CreatureName(int type) {
  static constexpr const char* names[] = {"MOMBAK", "imp", "jellyfish", "spook", "crab", "spiky ball", "bat"};
  return level::IsCreatureType(type) ? names[type - 1] : "?";
}

}  // namespace mbklevel
