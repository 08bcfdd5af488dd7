// mbklevel import: a Tiled map, or a level's link, back to a level pair,
// with the editor's checks, written the safe way the editor saves.
#include <istream>
#include <iterator>
#include <ostream>

#include "level/pair.h"
#include "mbklevel/commands.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

namespace {

int WriteImported(Context& io, const std::string& output, bool force, const level::Level& level) {
  const LevelName name = NameLevel(output);
  if (!force) {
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
  return Success;
}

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
  if (IsLevelLink(parsed.names[0])) {
    const auto level = LevelOfLink(parsed.names[0]);
    if (!level) {
      io.err << "mbklevel: the link: " << level.error().message << "\n";
      return Failed;
    }
    return WriteImported(io, *output, force, *level);
  }
  const std::filesystem::path source(parsed.names[0]);
  std::optional<MapFormat> format = FormatOfName(source);
  if (!formatName.empty()) format = formatName == "tmx" ? MapFormat::Tmx : MapFormat::Json;
  if (!format || format == MapFormat::Csv)
    throw UsageError("the map's format is told by its extension (.tmx, .tmj, .json) or --format");

  const bool fromStdin = parsed.names[0] == "-";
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
  auto level = LevelFromMap(*map);
  if (!level) {
    io.err << "mbklevel: " << shown << ": " << level.error().message << "\n";
    return Failed;
  }

  return WriteImported(io, *output, force, *level);
}

}  // namespace mbklevel
