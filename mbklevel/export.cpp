// mbklevel export: a level as a Tiled map, with its tileset pictures
// beside it, or as the plain CSV grid.
#include <nlohmann/json.hpp>
#include <ostream>

#include "mbklevel/commands.h"
#include "mbklevel/painter.h"
#include "mbklevel/png_file.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

namespace {

// "tmj" and "json" choose the same writer, so a folder export with --format json still names its
// maps .tmj. RunExport calls this for a non-empty --format alone; no value means an unknown name.
std::optional<MapFormat> FormatOfOption(const std::string& name) {
  if (name == "tmx") return MapFormat::Tmx;
  if (name == "tmj" || name == "json") return MapFormat::Json;
  if (name == "csv") return MapFormat::Csv;
  return std::nullopt;
}

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// One level, one map, with its own tileset pictures beside it.
int ExportOne(Context& io, const std::string& given, const std::filesystem::path& target, MapFormat format) {
  const LevelName name = NameLevel(given);
  auto level = LoadLevel(io.files, name);
  if (!level) {
    io.err << "mbklevel: " << level.error().message << "\n";
    return Failed;
  }
  // Every output is checked before the first is written.
  const std::vector<std::filesystem::path> inputs = PairFiles(io, name);
  // For "out/level1.tmx" the stem is "level1" and the pictures are "level1-blocks.png" and
  // "level1-creatures.png". The map writers get these bare names; the folder is joined on only to
  // check and write the files.
  const std::string stem = target.stem().string();
  const TilesetImages images{stem + "-blocks.png", stem + "-creatures.png"};
  const std::filesystem::path folder = target.parent_path();
  std::vector<std::filesystem::path> outputs{target};
  // A CSV grid has no pictures, so the target is then the one output to check.
  if (format != MapFormat::Csv) outputs.insert(outputs.end(), {folder / images.blocks, folder / images.creatures});
  for (const std::filesystem::path& output : outputs) {
    if (auto allowed = CheckOutput(io, output, inputs); !allowed) {
      io.err << "mbklevel: " << allowed.error().message << "\n";
      return Failed;
    }
  }
  std::string text;
  if (format == MapFormat::Csv) {
    text = WriteCsv(*level);
  } else {
    // Painted before anything is written, so data files that cannot be read leave no output
    // behind.
    auto tilesets = LevelPainter::PaintTilesets(io.files, io.dataFolders);
    if (!tilesets) {
      io.err << "mbklevel: " << tilesets.error().message << "\n";
      return Failed;
    }
    platform::PngEncoder encoder;
    // The pairs hold pointers to the strips, which spares copying the pixels; tilesets has to
    // outlive the loop.
    for (const auto& [file, strip] :
         {std::pair{images.blocks, &tilesets->blocks}, std::pair{images.creatures, &tilesets->creatures}}) {
      // The pictures go first and the map last: a failure here may leave a picture without a map,
      // but no new map that points at pictures this run could not write.
      if (auto written = WriteFileBytes(io, folder / file, EncodePng(encoder, *strip)); !written) {
        io.err << "mbklevel: " << written.error().message << "\n";
        return Failed;
      }
    }
    text = format == MapFormat::Tmx ? WriteTmx(*level, images) : WriteTmj(*level, images);
  }
  if (auto written = WriteFileBytes(io, target, BytesOf(text)); !written) {
    io.err << "mbklevel: " << written.error().message << "\n";
    return Failed;
  }
  return Success;
}

// A Tiled world that lays the maps out side by side, a grid about as wide
// as it is high, and a Tiled project whose view lists the folder.
std::string WorldOf(const std::vector<std::string>& maps) {
  using nlohmann::ordered_json;
  // The smallest square that holds every map: 4 maps give 2 columns, 5 give 3. No maps at all
  // still give 1, so the divisions below never divide by zero.
  int columns = 1;
  while (columns * columns < static_cast<int>(maps.size())) ++columns;
  ordered_json placed = ordered_json::array();
  for (size_t i = 0; i < maps.size(); ++i) {
    // Rows fill from the left: with 5 maps in 3 columns, the map at index 4 lands in column 1, row
    // 1.
    const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    // A cell is 10 pixels each way. The + 1 in the positions, but not in the sizes, leaves a gap
    // one cell wide between neighbours.
    placed.push_back({{"fileName", maps[i]},
                      {"height", level::Rows * 10},
                      {"width", level::Columns * 10},
                      {"x", column * (level::Columns + 1) * 10},
                      {"y", row * (level::Rows + 1) * 10}});
  }
  return ordered_json{{"maps", placed}, {"onlyShowAdjacentMaps", false}, {"type", "world"}}.dump(4) + "\n";
}

std::string ProjectOf() {
  using nlohmann::ordered_json;
  // The JSON library makes an object of a list only when each entry is a pair that starts with a
  // string. One entry of another shape would turn the whole project into an array.
  return ordered_json{{"automappingRulesFile", ""},     {"commands", ordered_json::array()},
                      {"extensionsPath", "extensions"}, {"folders", {"."}},
                      {"objectTypesFile", ""},          {"propertyTypes", ordered_json::array()}}
             .dump(4) +
         "\n";
}

}  // namespace

// Wrong usage is thrown as UsageError before any file is written; trouble with files is told on
// io.err and returned as Failed. One level with a file as target goes to ExportOne, and everything
// else is the folder export below.
int RunExport(std::span<const std::string> args, Context& io) {
  std::optional<std::string> output;
  std::string formatName;
  bool world = false;
  session::CommandLine line;
  line.Text("-o,--output", output);
  line.Choice("--format", formatName, {"tmx", "tmj", "json", "csv"});
  line.Flag("--world", world);
  const auto parsed = line.Parse(args);
  if (parsed.names.empty()) throw UsageError("export needs at least one level");
  for (const std::string& name : parsed.names)
    if (name == "-") throw UsageError("export reads a pair of files, not standard input");
  if (!output) throw UsageError("export needs -o FILE.tmx, FILE.tmj, FILE.json, FILE.csv or -o FOLDER");
  const std::filesystem::path target(*output);
  const bool several = parsed.names.size() > 1;
  if (several && *output == "-") throw UsageError("several levels need a folder for -o, not standard output");
  // Several levels mean a folder whatever the target looks like. For one level a trailing slash is
  // enough, even if the folder does not exist yet, since it is made further down.
  const bool intoFolder =
      several || (*output != "-" && (output->ends_with('/') || services::IsFolder(io.files, target)));
  std::optional<MapFormat> format = intoFolder ? MapFormat::Tmx : FormatOfName(target);
  // --format wins over the extension and over the folder's default of TMX: "-o map.tmx --format
  // csv" writes CSV into map.tmx.
  if (!formatName.empty()) format = FormatOfOption(formatName);
  if (!format) throw UsageError("the map's format is told by its extension (.tmx, .tmj, .json, .csv) or --format");
  if (*output == "-" && format != MapFormat::Csv)
    throw UsageError("only CSV goes to standard output: a TMX or TMJ map needs its tileset pictures beside it");
  if (world && (!intoFolder || format == MapFormat::Csv))
    throw UsageError("--world lays out a folder of TMX or TMJ maps: give -o FOLDER");
  if (!intoFolder) return ExportOne(io, parsed.names[0], target, *format);

  // A folder of maps that share one pair of tilesets beside them.
  const std::string extension = format == MapFormat::Tmx ? ".tmx" : format == MapFormat::Json ? ".tmj" : ".csv";
  std::vector<LevelName> names;
  for (const std::string& given : parsed.names) {
    names.push_back(NameLevel(given));
    // Each name is compared with those before it, as levels of two folders may share a base and
    // would then land in one file. This comes before the folder is made, so a clash leaves nothing
    // behind.
    for (size_t k = 0; k + 1 < names.size(); ++k)
      if (names[k].base == names.back().base) {
        io.err << "mbklevel: " << Shown(names[k].LevelFile()) << " and " << Shown(names.back().LevelFile())
               << " would both be " << names.back().base << extension << "; nothing was written\n";
        return Failed;
      }
  }
  if (auto made = services::MakeFolder(io.files, target, 0777, services::Parents::Make); !made) {
    io.err << "mbklevel: " << Shown(made.error().file) << ": " << made.error().reason << "\n";
    return Failed;
  }
  // These names go into every map, while WriteSharedTilesets is given only the folder: the two
  // must agree on them.
  const TilesetImages shared{"mombak-blocks.tsx", "mombak-creatures.tsx", true};
  if (format != MapFormat::Csv) {
    // Every map leans on the shared tilesets, so a failure here ends the run, unlike the failure
    // of a single level below.
    if (auto written = WriteSharedTilesets(io, target); !written) {
      io.err << "mbklevel: " << written.error().message << "\n";
      return Failed;
    }
  }
  // One bad level does not stop the others: it sets the status to Failed, which nothing sets back,
  // and the loop goes on.
  int status = Success;
  std::vector<std::string> maps;
  for (const LevelName& name : names) {
    auto level = LoadLevel(io.files, name);
    if (!level) {
      io.err << "mbklevel: " << level.error().message << "\n";
      status = Failed;
      continue;
    }
    const std::string text = format == MapFormat::Csv   ? WriteCsv(*level)
                             : format == MapFormat::Tmx ? WriteTmx(*level, shared)
                                                        : WriteTmj(*level, shared);
    const std::string file = name.base + extension;
    if (auto written = WriteFileBytes(io, target / file, BytesOf(text)); !written) {
      io.err << "mbklevel: " << written.error().message << "\n";
      status = Failed;
      continue;
    }
    // Only maps that were written are listed, so the world names no map that failed.
    maps.push_back(file);
  }
  if (world) {
    for (const auto& [file, text] :
         {std::pair{"levels.world", WorldOf(maps)}, std::pair{"levels.tiled-project", ProjectOf()}}) {
      if (auto written = WriteFileBytes(io, target / file, BytesOf(text)); !written) {
        io.err << "mbklevel: " << written.error().message << "\n";
        status = Failed;
      }
    }
  }
  return status;
}

}  // namespace mbklevel
