// mbklevel import: a Tiled map back to a level pair, with the editor's
// checks, written the safe way the editor saves.
#include <istream>
#include <iterator>
#include <ostream>

#include "level/names.h"
#include "level/pair.h"
#include "mbklevel/commands.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

namespace {

struct ImportRules {
  bool force = false;
  Placement placement = Placement::Forgiving;
};

// One map to one pair; the map "-" is standard input.
int ImportOne(Context& io, const std::string& given, MapFormat format, const LevelName& name,
              const ImportRules& rules) {
  const std::filesystem::path source(given);
  const bool fromStdin = given == "-";
  const std::string shown = fromStdin ? "standard input" : Shown(source);
  std::string text;
  if (fromStdin) {
    text.assign(std::istreambuf_iterator<char>(io.in), {});
  } else {
    auto read = services::ReadWholeFile(io.files, source, size_t{16} << 20, services::Excess::Refuse);
    if (!read) {
      io.err << "mbklevel: " << shown << ": " << read.error().reason << "\n";
      return Failed;
    }
    text.assign(read->begin(), read->end());
  }
  // External tilesets are found beside the map (beside the current folder
  // for standard input).
  const std::filesystem::path folder = fromStdin || source.parent_path().empty() ? "." : source.parent_path();
  auto map = format == MapFormat::Tmx ? ReadTmx(text, folder, io.files) : ReadTmj(text, folder, io.files);
  if (!map) {
    io.err << "mbklevel: " << shown << ": " << map.error().message << "\n";
    return Failed;
  }
  auto read = LevelFromMap(*map, rules.placement);
  if (!read) {
    io.err << "mbklevel: " << shown << ": " << read.error().message << "\n";
    return Failed;
  }
  const level::Level& level = read->level;

  if (!rules.force) {
    // The pair as the folder spells it: an upper-case "LEVEL1.LVL" is the
    // one the save would replace.
    const level::PairNames spelt = level::FindLevelPair(io.files, name.folder, name.base);
    for (const std::filesystem::path& file : {name.folder / spelt.level, name.folder / spelt.creatures}) {
      services::FileInfo info;
      if (io.files.PathInfo(file, info) == 0) {
        io.err << "mbklevel: " << Shown(file) << " exists; give --force to replace the pair\n";
        return Failed;
      }
    }
  }
  if (auto saved = level::SaveLevelPair(io.files, name.folder, name.base, level); !saved) {
    io.err << "mbklevel: " << Shown(name.folder / saved.error().file) << ": " << saved.error().reason << "\n";
    return Failed;
  }
  // Told once the pair is written: a refused import moved nothing.
  for (const std::string& note : read->notes) io.err << "mbklevel: " << shown << ": " << note << "\n";
  return Success;
}

}  // namespace

int RunImport(std::span<const std::string> args, Context& io) {
  std::optional<std::string> output;
  std::string formatName;
  bool force = false, strict = false;
  session::CommandLine line;
  line.Text("-o,--output", output);
  line.Choice("--format", formatName, {"tmx", "tmj", "json"});
  line.Flag("--force", force);
  line.Flag("--strict", strict);
  const auto parsed = line.Parse(args);
  if (parsed.names.empty()) throw UsageError("import needs at least one map");
  if (!output) throw UsageError("import needs -o NAME, the level to write, or -o FOLDER");
  if (*output == "-") throw UsageError("import writes a pair of files, not standard output");
  const ImportRules rules{force, strict ? Placement::Strict : Placement::Forgiving};
  const auto formatOf = [&](const std::string& given) {
    std::optional<MapFormat> format = FormatOfName(given);
    if (!formatName.empty()) format = formatName == "tmx" ? MapFormat::Tmx : MapFormat::Json;
    if (!format || format == MapFormat::Csv)
      throw UsageError("the map's format is told by its extension (.tmx, .tmj, .json) or --format");
    return *format;
  };
  const std::filesystem::path target(*output);
  const bool several = parsed.names.size() > 1;
  if (!several && !output->ends_with('/') && !services::IsFolder(io.files, target))
    return ImportOne(io, parsed.names[0], formatOf(parsed.names[0]), NameLevel(*output), rules);

  // A folder of maps to a folder of levels, each named after its map.
  std::vector<std::pair<std::string, std::string>> maps;  // the map, the level's name
  for (const std::string& given : parsed.names) {
    if (given == "-") throw UsageError("several maps are files, not standard input");
    formatOf(given);
    maps.push_back({given, std::filesystem::path(given).stem().string()});
  }
  if (auto made = services::MakeFolder(io.files, target, 0777, services::Parents::Make); !made) {
    io.err << "mbklevel: " << Shown(made.error().file) << ": " << made.error().reason << "\n";
    return Failed;
  }
  int status = Success;
  for (size_t k = 0; k < maps.size(); ++k) {
    const auto& [given, base] = maps[k];
    // Named by the editor's rule, so that every level imported can be
    // loaded by typing its name.
    if (!level::LoadableLevelBase(base + ".lvl")) {
      io.err << "mbklevel: " << Shown(given) << ": \"" << base
             << "\" cannot name a level the editor loads (no '.', no blank at either end, at most "
             << level::MaxLevelName << " characters)\n";
      status = Failed;
      continue;
    }
    bool twice = false;
    for (size_t j = 0; j < k; ++j) twice = twice || maps[j].second == base;
    if (twice) {
      io.err << "mbklevel: " << Shown(given) << ": a map before it is imported as " << base << " already\n";
      status = Failed;
      continue;
    }
    if (ImportOne(io, given, formatOf(given), LevelName{target, base}, rules) != Success) status = Failed;
  }
  return status;
}

}  // namespace mbklevel
