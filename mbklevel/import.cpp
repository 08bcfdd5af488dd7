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
}  // namespace

int RunImport(std::span<const std::string> args, Context& io) {
  std::optional<std::string> output;
  std::string formatName;
  bool force = false;
  session::CommandLine line;
  line.Text("-o,--output", output);
  line.Choice("--format", formatName, {"tmx", "tmj", "json"});
  line.Flag("--force", force);
  const auto parsed = line.Parse(args);
  if (parsed.names.size() != 1) throw UsageError("import takes one map");
  if (!output) throw UsageError("import needs -o NAME, the level to write");
  if (*output == "-") throw UsageError("import writes a pair of files, not standard output");
  const std::filesystem::path source(parsed.names[0]);
  std::optional<MapFormat> format = FormatOfName(source);
  if (!formatName.empty()) format = formatName == "tmx" ? MapFormat::Tmx : MapFormat::Json;
  if (!format || format == MapFormat::Csv)
    throw UsageError("the map's format is told by its extension (.tmx, .tmj, .json) or --format");

  // Only a name the editor can load back: the load prompt's one rule.
  const LevelName name = NameLevel(*output);
  if (!level::IsLoadableLevelName(name.base + ".lvl"))
    throw UsageError(session::Quoted(name.base) + " cannot be loaded by the editor: " + level::LevelNameRule);

  const bool fromStdin = parsed.names[0] == "-";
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
  auto level = LevelFromMap(*map);
  if (!level) {
    io.err << "mbklevel: " << shown << ": " << level.error().message << "\n";
    return Failed;
  }

  // A pipe or a device, or the map itself, is never written over, not even
  // with --force.
  const std::vector<std::filesystem::path> pair = PairFiles(io, name);
  const std::vector<std::filesystem::path> inputs{fromStdin ? std::filesystem::path() : source};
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
    if (auto saved = level::SaveLevelPair(io.files, name.folder, name.base, *level); !saved) {
      io.err << "mbklevel: " << Shown(name.folder / saved.error().file) << ": " << saved.error().reason << "\n";
      return Failed;
    }
    const auto back = level::LoadLevelPair(io.files, name.folder, name.base);
    if (!back || (back->field == level->field) == (back->creatures == level->creatures)) return Success;
  }
  io.err << "mbklevel: " << Shown(name.LevelFile())
         << ": another program wrote this pair at the same time, and it may hold that program's level file with "
            "this map's creatures: import again\n";
  return Failed;
}

}  // namespace mbklevel
