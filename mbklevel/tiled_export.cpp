// A level as a Tiled map: TMX through pugixml, TMJ through nlohmann::json,
// and the plain CSV grid.
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>

#include "mbklevel/cli.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

using namespace level;

std::optional<MapFormat> FormatOfName(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  if (extension == ".tmx") return MapFormat::Tmx;
  if (extension == ".tmj" || extension == ".json") return MapFormat::Json;
  if (extension == ".csv") return MapFormat::Csv;
  return std::nullopt;
}

namespace {

// The grid as Tiled writes a CSV layer: a line a row, commas between and
// after every number but the last.
std::string CsvGids(const Level& level) {
  std::string text = "\n";
  for (int i = 0; i < CellCount; ++i) {
    text += std::to_string(level.field.cells()[i] + BlocksFirstGid);
    if (i + 1 < CellCount) text += ',';
    if ((i + 1) % Columns == 0) text += '\n';
  }
  return text;
}

struct ObjectPlace {
  int x, y;
};
ObjectPlace PlaceOf(const CreatureRecord& record) { return {(record.column - 2) * 10, (record.row - 1) * 10}; }

}  // namespace

std::string WriteTmx(const Level& level, const TilesetImages& images) {
  pugi::xml_document doc;
  auto declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  auto map = doc.append_child("map");
  map.append_attribute("version") = "1.8";
  map.append_attribute("orientation") = "orthogonal";
  map.append_attribute("renderorder") = "right-down";
  map.append_attribute("width") = Columns;
  map.append_attribute("height") = Rows;
  map.append_attribute("tilewidth") = 10;
  map.append_attribute("tileheight") = 10;
  map.append_attribute("infinite") = 0;
  map.append_attribute("nextlayerid") = 3;
  map.append_attribute("nextobjectid") = level.creatures.count + 1;

  const auto tileset = [&](uint32_t firstGid, const char* name, int count, const std::string& image) {
    auto set = map.append_child("tileset");
    set.append_attribute("firstgid") = firstGid;
    set.append_attribute("name") = name;
    set.append_attribute("tilewidth") = 10;
    set.append_attribute("tileheight") = 10;
    set.append_attribute("tilecount") = count;
    set.append_attribute("columns") = count;
    auto picture = set.append_child("image");
    picture.append_attribute("source") = image.c_str();
    picture.append_attribute("width") = 10 * count;
    picture.append_attribute("height") = 10;
  };
  tileset(BlocksFirstGid, "blocks", BlockCount, images.blocks);
  tileset(CreaturesFirstGid, "creatures", CreatureTypes, images.creatures);

  auto layer = map.append_child("layer");
  layer.append_attribute("id") = 1;
  layer.append_attribute("name") = "blocks";
  layer.append_attribute("width") = Columns;
  layer.append_attribute("height") = Rows;
  auto data = layer.append_child("data");
  data.append_attribute("encoding") = "csv";
  data.append_child(pugi::node_pcdata).set_value(CsvGids(level).c_str());

  auto group = map.append_child("objectgroup");
  group.append_attribute("id") = 2;
  group.append_attribute("name") = "creatures";
  group.append_attribute("draworder") = "index";
  for (int i = 1; i <= level.creatures.count; ++i) {
    const CreatureRecord& record = level.creatures.Record(i);
    const ObjectPlace place = PlaceOf(record);
    auto object = group.append_child("object");
    object.append_attribute("id") = i;
    object.append_attribute("name") = CreatureName(record.type);
    object.append_attribute("gid") = CreaturesFirstGid + record.type - 1;
    object.append_attribute("x") = place.x;
    object.append_attribute("y") = place.y;
    object.append_attribute("width") = 10;
    object.append_attribute("height") = 10;
  }
  std::ostringstream out;
  doc.save(out, " ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

std::string WriteTmj(const Level& level, const TilesetImages& images) {
  using nlohmann::ordered_json;
  ordered_json data = ordered_json::array();
  for (int16_t cell : level.field.cells()) data.push_back(cell + BlocksFirstGid);
  ordered_json objects = ordered_json::array();
  for (int i = 1; i <= level.creatures.count; ++i) {
    const CreatureRecord& record = level.creatures.Record(i);
    const ObjectPlace place = PlaceOf(record);
    objects.push_back({{"id", i},
                       {"name", CreatureName(record.type)},
                       {"type", ""},
                       {"gid", CreaturesFirstGid + record.type - 1},
                       {"x", place.x},
                       {"y", place.y},
                       {"width", 10},
                       {"height", 10},
                       {"rotation", 0},
                       {"visible", true}});
  }
  const auto tileset = [](uint32_t firstGid, const char* name, int count, const std::string& image) {
    return ordered_json{{"firstgid", firstGid}, {"name", name},     {"tilewidth", 10}, {"tileheight", 10},
                        {"tilecount", count},   {"columns", count}, {"image", image},  {"imagewidth", 10 * count},
                        {"imageheight", 10},    {"margin", 0},      {"spacing", 0}};
  };
  ordered_json map = {
      {"type", "map"},
      {"version", "1.8"},
      {"orientation", "orthogonal"},
      {"renderorder", "right-down"},
      {"width", Columns},
      {"height", Rows},
      {"tilewidth", 10},
      {"tileheight", 10},
      {"infinite", false},
      {"nextlayerid", 3},
      {"nextobjectid", level.creatures.count + 1},
      {"tilesets",
       {tileset(BlocksFirstGid, "blocks", BlockCount, images.blocks),
        tileset(CreaturesFirstGid, "creatures", CreatureTypes, images.creatures)}},
      {"layers",
       {ordered_json{{"id", 1},
                     {"name", "blocks"},
                     {"type", "tilelayer"},
                     {"width", Columns},
                     {"height", Rows},
                     {"x", 0},
                     {"y", 0},
                     {"opacity", 1},
                     {"visible", true},
                     {"data", data}},
        ordered_json{{"id", 2},
                     {"name", "creatures"},
                     {"type", "objectgroup"},
                     {"draworder", "index"},
                     {"x", 0},
                     {"y", 0},
                     {"opacity", 1},
                     {"visible", true},
                     {"objects", objects}}}},
  };
  return map.dump(1) + "\n";
}

std::string WriteCsv(const Level& level) {
  std::string text;
  for (int row = FirstRow; row <= LastRow; ++row) {
    for (int column = FirstColumn; column <= LastColumn; ++column) {
      if (column > FirstColumn) text += ',';
      text += std::to_string(level.field.At(column, row));
    }
    text += '\n';
  }
  return text;
}

}  // namespace mbklevel
