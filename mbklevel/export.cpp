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
  const Arguments parsed = ParseArguments(args, {"-o", "--output", "--format"}, {});
  if (parsed.names.size() != 1) throw UsageError("export takes one level");
  if (parsed.names[0] == "-") throw UsageError("export reads a pair of files, not standard input");
  std::optional<std::string> output = parsed.Value("-o");
  if (!output) output = parsed.Value("--output");
  if (!output) throw UsageError("export needs -o FILE.tmx, FILE.tmj, FILE.json or FILE.csv");
  const std::filesystem::path target(*output);
  std::optional<MapFormat> format = FormatOfName(target);
  if (auto named = parsed.Value("--format")) {
    format = FormatOfOption(*named);
    if (!format) throw UsageError("--format must be tmx, tmj, json or csv, not \"" + *named + "\"");
  }
  if (!format) throw UsageError("the map's format is told by its extension (.tmx, .tmj, .json, .csv) or --format");
  if (*output == "-" && format != MapFormat::Csv)
    throw UsageError("only CSV goes to standard output: a TMX or TMJ map needs its tileset pictures beside it");

  const LevelName name = NameLevel(parsed.names[0]);
  auto level = LoadLevel(io.files, name);
  if (!level) {
    io.err << "mbklevel: " << level.error().message << "\n";
    return Failed;
  }
  std::string text;
  if (format == MapFormat::Csv) {
    text = WriteCsv(*level);
  } else {
    auto painter = LevelPainter::Create(io.files, io.dataFolders);
    if (!painter) {
      io.err << "mbklevel: " << painter.error().message << "\n";
      return Failed;
    }
    const editor::EditorState& state = (*painter)->state();
    std::vector<std::span<const uint8_t>> blocks, creatures;
    for (int block = 0; block < level::BlockCount; ++block) blocks.push_back(state.blockImages.Picture(block));
    for (int type = 1; type <= level::CreatureTypes; ++type) creatures.push_back(state.creatureImages.Picture(1, type));
    const std::string stem = target.stem().string();
    const TilesetImages images{stem + "-blocks.png", stem + "-creatures.png"};
    const std::filesystem::path folder = target.parent_path();
    for (auto [file, strip] : {std::pair{images.blocks, (*painter)->Strip(blocks, false)},
                               std::pair{images.creatures, (*painter)->Strip(creatures, true)}}) {
      if (auto written = WriteFileBytes(io, folder / file, EncodePng(strip)); !written) {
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
