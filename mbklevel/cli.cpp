#include "mbklevel/cli.h"

#include <algorithm>

#include "level/names.h"

namespace mbklevel {

LevelName NameLevel(const std::string& name) {
  // A name without a folder, as most of a long list of levels is given,
  // is its own file name in the current folder: no path to take apart.
  const bool inFolder = name.find('/') != std::string::npos;
  std::filesystem::path path = inFolder ? std::filesystem::path(name) : std::filesystem::path();
  std::string base = inFolder ? path.filename().string() : name;
  // The extension in any letters, as the load finds the files.
  for (const char* extension : {".lvl", ".cre"})
    if (level::HasLevelExtension(base, extension)) base.resize(base.size() - 4);
  std::filesystem::path folder = inFolder ? path.parent_path() : std::filesystem::path();
  return {folder.empty() ? std::filesystem::path(".") : folder, base};
}

std::string Shown(const std::filesystem::path& path) {
  std::string text = path.string();
  if (text.starts_with("./")) text.erase(0, 2);
  // A name holding a line end or another control character would make an
  // output line of its own: it is shown quoted, such characters escaped.
  if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }))
    return text;
  std::string quoted = "'";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\'' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 32 || byte == 127) {
      static constexpr char Hex[] = "0123456789abcdef";
      quoted += "\\x";
      quoted += Hex[byte >> 4];
      quoted += Hex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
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
