// A level as a Tiled map and back. The map is orthogonal, 29 x 17 tiles
// of 10 x 10, not infinite, with two tilesets embedded: "blocks" (first
// GID 1, the 21 block pictures in a strip) and "creatures" (first GID 22,
// the first picture of each of the 7 types, colour 0 transparent), each
// tile named and typed, the blocks with the Wang set "walls"; a tile
// layer "blocks" (GID = block + 1, in the order of the level file's bytes)
// and an object group "creatures" of one tile object per creature in
// record order, its bottom-left corner at ((column - 2) x 10, (row - 1) x 10).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "level/level.h"
#include "platform/result.h"
#include "services/file_system.h"

namespace mbklevel {

enum class MapFormat { Tmx, Json, Csv };

// The format a file name asks for by its extension (.tmx; .tmj or .json;
// .csv), if any.
std::optional<MapFormat> FormatOfName(const std::filesystem::path& path);

constexpr uint32_t BlocksFirstGid = 1;
constexpr uint32_t CreaturesFirstGid = BlocksFirstGid + level::BlockCount;  // 22

// The names of the tileset pictures written beside the map; with shared,
// the names of the tileset files (.tsx) that the map refers to instead of
// embedding its tilesets.
struct TilesetImages {
  std::string blocks, creatures;
  bool shared = false;
};

// What each tile of the two tilesets says to a Tiled user and to a script:
// its name (the block's text, shortened) and its type, kept as Tiled 1.8
// keeps a tile's class ("wall", "item", "teleporter", "mombak", "enemy"...).
struct TileInfo {
  std::string name, type;
};
TileInfo BlockTile(int block);
TileInfo CreatureTile(int type);

// The sides a block joins as a wall, in the order of Tiled's edge Wang ids:
// top, right, bottom, left, 1 where the piece has an arm. The pieces of the
// editor's joining (its BorderShapeTable) and no other block have arms.
std::array<int, 4> WallJoins(int block);

enum class TilesetKind { Blocks, Creatures };
// A tileset as a file of its own (.tsx): its picture, every tile named and
// typed, and in the blocks the edge Wang set "walls", so that Tiled's
// terrain brush draws walls whose arms meet, with the pieces the editor's
// joining uses.
std::string WriteTsx(TilesetKind kind, const std::string& image);

std::string WriteTmx(const level::Level& level, const TilesetImages& images);
std::string WriteTmj(const level::Level& level, const TilesetImages& images);
// The plain grid of block numbers, a line a row.
std::string WriteCsv(const level::Level& level);

// What a map holds that makes a level, as read from either format.
struct TiledTileset {
  uint32_t firstGid = 0;
  std::string name;
};
struct TiledObject {
  int id = 0;
  std::optional<uint32_t> gid;
  double x = 0, y = 0, width = 0, height = 0, rotation = 0;
};
struct TiledMap {
  std::string orientation;
  int width = 0, height = 0, tileWidth = 0, tileHeight = 0;
  bool infinite = false;
  std::vector<TiledTileset> tilesets;
  std::vector<uint32_t> blocks;  // the tile layer's GIDs, as stored
  int blocksWidth = 0, blocksHeight = 0;
  std::vector<TiledObject> creatures;
};

// Reads a map in what Tiled writes: layer data as CSV, or base64 plain,
// zlib- or gzip-compressed (zstd is refused); tilesets embedded or in
// external files (.tsx, or .tsj/.json), resolved against folder. The tile
// layer is the one named "blocks" (or the only one), the objects those of
// the group named "creatures" (or the only one).
platform::Result<TiledMap> ReadTmx(const std::string& text, const std::filesystem::path& folder,
                                   services::FileSystem& files);
platform::Result<TiledMap> ReadTmj(const std::string& text, const std::filesystem::path& folder,
                                   services::FileSystem& files);

// How the import takes creatures that Tiled's free editing leaves between
// cells, or MOMBAK anywhere but first: moved, each with a note, or refused.
enum class Placement { Forgiving, Strict };

// A level read from a map, and one line for each creature that was moved to
// make it one ("moved MOMBAK from x 68.75, y 60 to column 9, row 7").
struct MapLevel {
  level::Level level;
  std::vector<std::string> notes;
};

// The level a map describes, with the editor's checks: 29 x 17 tiles of
// 10 x 10, not infinite; no flipped or rotated tile; every tile one of the
// 21 blocks (GID 0, Tiled's eraser, is block 0), found by the tileset's
// name; every object a 10 x 10, unturned creature tile whose centre lies on
// the field; at most 15 creatures, one MOMBAK. An object off the 10-pixel
// grid goes to the cell that holds its centre, and MOMBAK goes first, the
// others keeping their order; with Placement::Strict both are refused.
// Every place a message names is told as Tiled shows it (a tile's x and y
// from 0, an object's pixels) and as the game counts (column, row).
platform::Result<MapLevel> LevelFromMap(const TiledMap& map, Placement placement = Placement::Forgiving);

}  // namespace mbklevel
