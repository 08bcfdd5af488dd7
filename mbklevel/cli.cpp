#include "mbklevel/cli.h"

#include <charconv>

#include "level/format.h"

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
