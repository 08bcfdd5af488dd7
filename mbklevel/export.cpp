// mbklevel export: a level as a Tiled map, with its tileset pictures
// beside it, or as the plain CSV grid.
#include <ostream>

#include "mbklevel/commands.h"
#include "mbklevel/painter.h"
#include "mbklevel/png_file.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

namespace {

std::optional<MapFormat> FormatOfOption(const std::string& name) {
  if (name == "tmx") return MapFormat::Tmx;
  if (name == "tmj" || name == "json") return MapFormat::Json;
  if (name == "csv") return MapFormat::Csv;
  return std::nullopt;
}

}  // namespace

int RunExport(std::span<const std::string> args, Context& io) {
  std::optional<std::string> output;
  std::string formatName;
  session::CommandLine line;
  line.Text("-o,--output", output);
  line.Choice("--format", formatName, {"tmx", "tmj", "json", "csv"});
  const auto parsed = line.Parse(args);
  if (parsed.names.size() != 1) throw UsageError("export takes one level");
  if (parsed.names[0] == "-") throw UsageError("export reads a pair of files, not standard input");
  if (!output) throw UsageError("export needs -o FILE.tmx, FILE.tmj, FILE.json or FILE.csv");
  const std::filesystem::path target(*output);
  std::optional<MapFormat> format = FormatOfName(target);
  if (!formatName.empty()) format = FormatOfOption(formatName);
  if (!format) throw UsageError("the map's format is told by its extension (.tmx, .tmj, .json, .csv) or --format");
  if (*output == "-" && format != MapFormat::Csv)
    throw UsageError("only CSV goes to standard output: a TMX or TMJ map needs its tileset pictures beside it");

  const LevelName name = NameLevel(parsed.names[0]);
  auto level = LoadLevel(io.files, name);
  if (!level) {
    io.err << "mbklevel: " << level.error().message << "\n";
    return Failed;
  }
  // Every output is checked before the first is written.
  const std::vector<std::filesystem::path> inputs = PairFiles(io, name);
  const std::string stem = target.stem().string();
  const TilesetImages images{stem + "-blocks.png", stem + "-creatures.png"};
  const std::filesystem::path folder = target.parent_path();
  std::vector<std::filesystem::path> outputs{target};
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
    auto tilesets = LevelPainter::PaintTilesets(io.files, io.dataFolders);
    if (!tilesets) {
      io.err << "mbklevel: " << tilesets.error().message << "\n";
      return Failed;
    }
    for (const auto& [file, strip] :
         {std::pair{images.blocks, &tilesets->blocks}, std::pair{images.creatures, &tilesets->creatures}}) {
      if (auto written = WriteFileBytes(io, folder / file, EncodePng(*strip)); !written) {
        io.err << "mbklevel: " << written.error().message << "\n";
        return Failed;
      }
    }
    text = format == MapFormat::Tmx ? WriteTmx(*level, images) : WriteTmj(*level, images);
  }
  if (auto written = WriteFileBytes(io, target, std::vector<uint8_t>(text.begin(), text.end())); !written) {
    io.err << "mbklevel: " << written.error().message << "\n";
    return Failed;
  }
  return Success;
}

}  // namespace mbklevel
