// mbklevel import: a Tiled map back to a level pair, with the editor's
// checks, written the safe way the editor saves.
#include <istream>
#include <iterator>
#include <ostream>

#include "level/names.h"
#include "level/pair.h"
#include "mbklevel/commands.h"
#include "mbklevel/png_file.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

namespace {

// Far more than any map of a level, in a file or on standard input.
constexpr size_t MapLimit = size_t{16} << 20;

struct ImportRules {
  bool force = false;
  Placement placement = Placement::Forgiving;
};

int WriteImported(Context& io, const LevelName& name, bool force, const level::Level& level,
                  const std::vector<std::filesystem::path>& inputs, const std::string& shown,
                  const std::vector<std::string>& notes);

// One map to one pair; the map "-" is standard input.
int ImportOne(Context& io, const std::string& given, MapFormat format, const LevelName& name,
              const ImportRules& rules) {
  const std::filesystem::path source(given);
  const bool fromStdin = given == "-";
  const std::string shown = fromStdin ? "standard input" : Shown(source);
  std::string text;
  if (fromStdin) {
    // The limit of a map file holds for standard input too: it is read in
    // pieces, and refused as soon as it is longer.
    char piece[65536];
    while (io.in.read(piece, sizeof piece) || io.in.gcount() > 0) {
      text.append(piece, static_cast<size_t>(io.in.gcount()));
      if (text.size() > MapLimit) {
        io.err << "mbklevel: standard input: more than " << (MapLimit >> 20) << " MiB, longer than any map\n";
        return Failed;
      }
    }
  } else {
    auto read = services::ReadWholeFile(io.files, source, MapLimit, services::Excess::Refuse);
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

  const std::vector<std::filesystem::path> inputs{fromStdin ? std::filesystem::path() : source};
  return WriteImported(io, name, rules.force, level, inputs, shown, read->notes);
}

// The level of one map or link written as the pair name: never over a
// pipe, a device or an input, an existing pair only with force, and read
// back after the renames; the notes told once it is written.
int WriteImported(Context& io, const LevelName& name, bool force, const level::Level& level,
                  const std::vector<std::filesystem::path>& inputs, const std::string& shown,
                  const std::vector<std::string>& notes) {
  // A pipe or a device, or the map itself, is never written over, not even
  // with --force.
  const std::vector<std::filesystem::path> pair = PairFiles(io, name);
  for (const std::filesystem::path& file : pair) {
    if (auto allowed = CheckOutput(io, file, inputs); !allowed) {
      io.err << "mbklevel: " << allowed.error().message << "\n";
      return Failed;
    }
  }
  if (!force) {
    // The pair as the folder spells it: an upper-case "LEVEL1.LVL" is the
    // one the save would replace.
    for (const std::filesystem::path& file : pair) {
      services::FileInfo info;
      if (io.files.PathInfo(file, info) == 0) {
        io.err << "mbklevel: " << Shown(file) << " exists; give --force to replace the pair\n";
        return Failed;
      }
    }
  }
  // Each file is renamed into place whole, but two imports of one name at
  // once may rename one's level file and the other's creature file last.
  // The pair is read back after the renames: one file of this import beside
  // one of another is a mixed pair, written again, and told when it stays
  // mixed. Neither file of this import is another's whole pair written
  // after it, as two imports one after the other leave it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (auto saved = level::SaveLevelPair(io.files, name.folder, name.base, level); !saved) {
      io.err << "mbklevel: " << Shown(name.folder / saved.error().file) << ": " << saved.error().reason << "\n";
      return Failed;
    }
    const auto back = level::LoadLevelPair(io.files, name.folder, name.base);
    if (!back || (back->field == level.field) == (back->creatures == level.creatures)) {
      // Told once the pair is written: a refused import moved nothing.
      for (const std::string& note : notes) io.err << "mbklevel: " << shown << ": " << note << "\n";
      return Success;
    }
  }
  io.err << "mbklevel: " << Shown(name.LevelFile())
         << ": another program wrote this pair at the same time, and it may hold that program's level file with "
            "this map's creatures: import again\n";
  return Failed;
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
  if (!several && !output->ends_with('/') && !services::IsFolder(io.files, target)) {
    // Only a name the editor can load back: the load prompt's one rule.
    const LevelName name = NameLevel(*output);
    if (!level::IsLoadableLevelName(name.base + ".lvl"))
      throw UsageError(session::Quoted(name.base) + " cannot be loaded by the editor: " + level::LevelNameRule);
    if (IsLevelLink(parsed.names[0])) {
      const auto level = LevelOfLink(parsed.names[0]);
      if (!level) {
        io.err << "mbklevel: the link: " << level.error().message << "\n";
        return Failed;
      }
      return WriteImported(io, name, force, *level, {}, "the link", {});
    }
    return ImportOne(io, parsed.names[0], formatOf(parsed.names[0]), name, rules);
  }

  // A folder of maps to a folder of levels, each named after its map.
  std::vector<std::pair<std::string, std::string>> maps;  // the map, the level's name
  for (const std::string& given : parsed.names) {
    if (given == "-") throw UsageError("several maps are files, not standard input");
    if (IsLevelLink(given)) throw UsageError("a link is imported alone, with -o NAME");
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
      io.err << "mbklevel: " << Shown(given) << ": " << session::Quoted(base)
             << " cannot be loaded by the editor: " << level::LevelNameRule << "\n";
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
