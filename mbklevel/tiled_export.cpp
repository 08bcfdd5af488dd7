// A level as a Tiled map: TMX through pugixml, TMJ through nlohmann::json,
// and the plain CSV grid.
#include <bit>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <tuple>

#include "editor/painting.h"
#include "mbklevel/cli.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

using namespace level;

// Writes a level in the forms Tiled reads, and picks the form from a file's extension, which is
// compared exactly, so ".TMX" gives none. TMX and TMJ carry the same map: two tilesets, a tile
// layer with id 1 and an object layer with id 2, both built from the same helpers for tile texts,
// wall joins and object places. A change to one writer therefore needs its twin in the other.
// WriteTsx puts out a tileset as a file of its own, for maps that refer to it instead of holding
// it. The plain CSV has the block numbers alone, without creatures or tile numbers.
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
  // The leading line break puts the first row on a line of its own below the opening data tag.
  std::string text = "\n";
  for (int i = 0; i < CellCount; ++i) {
    // A tile number is the block plus the tileset's first GID, so block 0 is written as a real
    // tile and not as GID 0, which Tiled takes for no tile at all.
    text += std::to_string(level.field.cells()[i] + BlocksFirstGid);
    // The comma depends on the cell and not on the row: the last cell of a row still gets one
    // before its line break, and the 493rd cell alone goes without.
    if (i + 1 < CellCount) text += ',';
    if ((i + 1) % Columns == 0) text += '\n';
  }
  return text;
}

// Shortened from the texts the editor shows for each block; the walls are
// named by their arms, the two pictures of one kind by what they show.
constexpr const char* BlockNames[BlockCount] = {"empty",
                                                "wall left-right",
                                                "wall up-down",
                                                "wall up-right-down-left",
                                                "wall up-right-left",
                                                "wall right-down-left",
                                                "wall up-down-left",
                                                "wall up-right-down",
                                                "wall down-left",
                                                "wall right-down",
                                                "wall up-left",
                                                "wall up-right",
                                                "item",
                                                "berserk item",
                                                "no function yet (crate)",
                                                "no function yet (stone)",
                                                "jewel",
                                                "teleporter",
                                                "deadly cross",
                                                "filter (green bars)",
                                                "filter (gold bars)"};

// Gives the kind that several pictures share: the eleven wall pieces 1 to 11 are one type, as are
// the two filters. Crate and stone, 14 and 15, reach the default, in step with their entries in
// BlockNames.
const char* BlockType(int block) {
  if (block >= 1 && block <= 11) return "wall";
  switch (block) {
    case 0:
      return "empty";
    case 12:
      return "item";
    case 13:
      return "berserk item";
    case 16:
      return "jewel";
    case 17:
      return "teleporter";
    case 18:
      return "deadly cross";
    case 19:
    case 20:
      return "filter";
    default:
      return "no function";
  }
}

constexpr const char* WallColour = "#3c64c8";

// Where Tiled puts a creature, in pixels from the top left of the map: the left edge and the
// bottom edge of its tile.
struct ObjectPlace {
  int x, y;
};
// Columns and rows start at 2, but y names the bottom edge of a tile object, one cell lower than
// its top, so the row loses 1 and not 2. Column 5, row 3 gives x 30, y 20; CellOf in the import
// takes the centre, 35 and 15, back to the same cell.
ObjectPlace PlaceOf(const CreatureRecord& record) { return {(record.column - 2) * 10, (record.row - 1) * 10}; }

// A tileset's attributes, picture, tiles and Wang set, into an element
// that is a map's <tileset> or a .tsx file's.
void FillTileset(pugi::xml_node set, TilesetKind kind, const std::string& image) {
  const bool blocks = kind == TilesetKind::Blocks;
  // One count serves for tiles and columns, because the picture is a single strip: 21 blocks make
  // it 210 pixels wide, 7 creatures 70.
  const int count = blocks ? BlockCount : CreatureTypes;
  set.append_attribute("name") = blocks ? "blocks" : "creatures";
  set.append_attribute("tilewidth") = 10;
  set.append_attribute("tileheight") = 10;
  set.append_attribute("tilecount") = count;
  set.append_attribute("columns") = count;
  auto picture = set.append_child("image");
  picture.append_attribute("source") = image.c_str();
  picture.append_attribute("width") = 10 * count;
  picture.append_attribute("height") = 10;
  for (int id = 0; id < count; ++id) {
    // Tile ids start at 0 but creature types at 1, so tile 0 is creature type 1. The import adds
    // the same 1 back.
    const TileInfo info = blocks ? BlockTile(id) : CreatureTile(id + 1);
    auto tile = set.append_child("tile");
    tile.append_attribute("id") = id;
    tile.append_attribute("type") = info.type.c_str();
    auto property = tile.append_child("properties").append_child("property");
    property.append_attribute("name") = "name";
    property.append_attribute("value") = info.name.c_str();
  }
  // What follows tells Tiled's terrain tools how wall pieces connect, which has no meaning for
  // creatures.
  if (!blocks) return;
  auto wangset = set.append_child("wangsets").append_child("wangset");
  wangset.append_attribute("name") = "walls";
  wangset.append_attribute("type") = "edge";
  // Tiled takes -1 to mean that no tile stands as the picture of the set; the colour below uses
  // tile 1, the left-right wall.
  wangset.append_attribute("tile") = -1;
  auto colour = wangset.append_child("wangcolor");
  colour.append_attribute("name") = "wall";
  colour.append_attribute("color") = WallColour;
  colour.append_attribute("tile") = 1;
  colour.append_attribute("probability") = 1;
  for (int block = 0; block < BlockCount; ++block) {
    const std::array<int, 4> joins = WallJoins(block);
    // No joined side means the block is no wall piece, so it stays out of the set.
    if (joins == std::array<int, 4>{}) continue;
    std::string id;
    // A Wang id has eight places clockwise from the top, edges and corners in turn. Only edges
    // matter here, so a 0 follows each side as its corner: joins 1, 0, 1, 0, the up-down wall,
    // become "1,0,0,0,1,0,0,0".
    for (int side = 0; side < 4; ++side) id += std::to_string(joins[side]) + (side < 3 ? ",0," : ",0");
    auto wangtile = wangset.append_child("wangtile");
    wangtile.append_attribute("tileid") = block;
    wangtile.append_attribute("wangid") = id.c_str();
  }
}

// The JSON twin of FillTileset for a tileset held inside the map, which is why it includes the
// first GID. The ordered kind of JSON keeps the keys in the order they are listed here.
nlohmann::ordered_json TilesetJson(uint32_t firstGid, TilesetKind kind, const std::string& image) {
  using nlohmann::ordered_json;
  const bool blocks = kind == TilesetKind::Blocks;
  const int count = blocks ? BlockCount : CreatureTypes;
  ordered_json tiles = ordered_json::array();
  for (int id = 0; id < count; ++id) {
    const TileInfo info = blocks ? BlockTile(id) : CreatureTile(id + 1);
    // The braces decide the shape: a list made up of pairs that start with a string becomes an
    // object, and one more pair of braces around it makes an array. So "properties" is an array
    // with one object in it, as Tiled expects.
    tiles.push_back({{"id", id},
                     {"type", info.type},
                     {"properties", {{{"name", "name"}, {"type", "string"}, {"value", info.name}}}}});
  }
  ordered_json set = {{"firstgid", firstGid}, {"name", blocks ? "blocks" : "creatures"},
                      {"tilewidth", 10},      {"tileheight", 10},
                      {"tilecount", count},   {"columns", count},
                      {"image", image},       {"imagewidth", 10 * count},
                      {"imageheight", 10},    {"margin", 0},
                      {"spacing", 0},         {"tiles", tiles}};
  if (blocks) {
    ordered_json wangtiles = ordered_json::array();
    for (int block = 0; block < BlockCount; ++block) {
      const std::array<int, 4> joins = WallJoins(block);
      if (joins == std::array<int, 4>{}) continue;
      // The same eight places as the XML wangid, but as an array of numbers instead of a text.
      wangtiles.push_back({{"tileid", block}, {"wangid", {joins[0], 0, joins[1], 0, joins[2], 0, joins[3], 0}}});
    }
    set["wangsets"] = {{{"name", "walls"},
                        {"type", "edge"},
                        {"tile", -1},
                        {"colors", {{{"name", "wall"}, {"color", WallColour}, {"tile", 1}, {"probability", 1}}}},
                        {"wangtiles", wangtiles}}};
  }
  return set;
}

}  // namespace

// A number that is no block gives an empty name and type, so the tables behind this are not read
// out of range.
TileInfo BlockTile(int block) {
  if (!IsBlock(block)) return {};
  return {BlockNames[block], BlockType(block)};
}

// Types are numbered from 1 here, not from 0 as tile ids are. A number that is no creature type
// gives an empty name and type.
TileInfo CreatureTile(int type) {
  if (!IsCreatureType(type)) return {};
  return {CreatureName(type), type == Mombak ? "mombak" : "enemy"};
}

// Gives 1 or 0 for top, right, bottom and left, in the order a Wang id needs.
std::array<int, 4> WallJoins(int block) {
  // A piece joins the sides of the largest neighbour mask the editor's
  // joining gives it: piece 2 stands for no neighbour, one above, one below
  // and both, and joins up and down.
  std::optional<int> joined;
  // Several masks can lead to the same piece, and the one with the most bits shows all its arms.
  // For piece 2 that is mask 5, top and bottom, ahead of 0, 1 and 4. On a tie the lower mask
  // stays.
  for (int mask = 0; mask < 16; ++mask)
    if (editor::BorderShapeTable[mask] == block &&
        (!joined || std::popcount(unsigned(mask)) > std::popcount(unsigned(*joined))))
      joined = mask;
  // A block the table never yields, such as a jewel, joins nothing, and the tileset writers skip
  // it.
  if (!joined) return {};
  // Bits 1, 2, 4 and 8 become places 0 to 3, so mask 5 gives 1, 0, 1, 0.
  return {*joined & 1 ? 1 : 0, *joined & 2 ? 1 : 0, *joined & 4 ? 1 : 0, *joined & 8 ? 1 : 0};
}

// The image path is written as it is given, and Tiled looks for it from the folder of the .tsx. No
// first GID goes in, because each map that uses the file assigns its own.
std::string WriteTsx(TilesetKind kind, const std::string& image) {
  pugi::xml_document doc;
  auto declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  auto set = doc.append_child("tileset");
  set.append_attribute("version") = "1.8";
  FillTileset(set, kind, image);
  std::ostringstream out;
  doc.save(out, " ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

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
  // Ids 1 and 2 are taken by the two layers below, so a further layer has to raise this number
  // too.
  map.append_attribute("nextlayerid") = 3;
  // Objects take the ids 1 to count, which leaves count + 1 as the first free one.
  map.append_attribute("nextobjectid") = level.creatures.count + 1;

  // Both tilesets go through the same steps, and the first GID is set on the map's own element
  // whether the rest is held here or in a file.
  for (const auto& [firstGid, kind, image] :
       {std::tuple{BlocksFirstGid, TilesetKind::Blocks, images.blocks},
        std::tuple{CreaturesFirstGid, TilesetKind::Creatures, images.creatures}}) {
    auto set = map.append_child("tileset");
    set.append_attribute("firstgid") = firstGid;
    // The meaning of the image paths depends on shared: with it they name tileset files and become
    // the source, without it they name the pictures of tilesets written out in full here.
    if (images.shared)
      set.append_attribute("source") = image.c_str();
    else
      FillTileset(set, kind, image);
  }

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
  // With "index" Tiled draws the objects in list order instead of sorting them by y, so the order
  // on screen is that of the level's records.
  group.append_attribute("draworder") = "index";
  for (int i = 1; i <= level.creatures.count; ++i) {
    const CreatureRecord& record = level.creatures.Record(i);
    const ObjectPlace place = PlaceOf(record);
    auto object = group.append_child("object");
    // The object id is the record's number in the level, so an error the import reports for an
    // unedited map points at the same record.
    object.append_attribute("id") = i;
    object.append_attribute("name") = CreatureName(record.type);
    // Types start at 1, so type 1 has to land on the first GID itself.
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
  // JSON takes the tile numbers as an array, so no encoding is named, and the import reads an
  // array without asking for one.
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
  // The fields mirror WriteTmx, apart from those whose form differs in JSON: infinite is a boolean
  // here and 0 there, and the layers sit in one array, each with its type.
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
      {"tilesets", images.shared
                       ? ordered_json{{{"firstgid", BlocksFirstGid}, {"source", images.blocks}},
                                      {{"firstgid", CreaturesFirstGid}, {"source", images.creatures}}}
                       : ordered_json{TilesetJson(BlocksFirstGid, TilesetKind::Blocks, images.blocks),
                                      TilesetJson(CreaturesFirstGid, TilesetKind::Creatures, images.creatures)}},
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
  // The indent is one space a level, as in the XML; dump ends without a line break, so one is
  // added.
  return map.dump(1) + "\n";
}

// These are raw block numbers from 0, not GIDs, so the text is not interchangeable with CsvGids.
// Commas stand between the cells of a row alone, and each row ends with a line break, the last one
// too.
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
