#include "mbklevel/cli.h"

#include <charconv>

#include "level/names.h"

namespace mbklevel {

std::optional<std::string> Arguments::Value(const std::string& option) const {
  auto found = values.find(option);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

Arguments ParseArguments(std::span<const std::string> args, const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flagOptions) {
  Arguments parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      parsed.names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string option = arg;
    std::optional<std::string> value;
    if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      option = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (valueOptions.count(option) != 0) {
      if (!value) {
        if (i + 1 >= args.size()) throw UsageError("option " + option + " needs a value");
        value = args[++i];
      }
      if (parsed.values.count(option) != 0) throw UsageError("option " + option + " is given twice");
      parsed.values[option] = *value;
    } else if (flagOptions.count(option) != 0 && !value) {
      parsed.flags.insert(option);
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  return parsed;
}

int NumberOption(const std::string& option, const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || value < low || value > high)
    throw UsageError(option + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not \"" + text + "\"");
  return value;
}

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
