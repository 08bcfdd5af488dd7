// Levels as Tiled maps and back: what the export writes, what the import
// reads (every layer encoding Tiled writes, external tilesets, tilesets at
// any first GID), and what it refuses.
#include "mbklevel/tiled_map.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <pugixml.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "editor/painting.h"
#include "level/names.h"
#include "tests/mbklevel/tool_support.h"
#include "tests/support/random_level.h"

namespace tooltest {
namespace {

using mbklevel::LevelFromMap;
using mbklevel::ReadTmj;
using mbklevel::ReadTmx;

// The in-memory tests put no files of these names into the work folder, so every import that
// succeeds there also shows that the reader does not need the tileset pictures.
const mbklevel::TilesetImages Images{"m-blocks.png", "m-creatures.png"};

using testsupport::RandomLevel;

// Joins the two halves of the import, text to map and map to level, into one call. An error from
// either half comes back in the same form, so a test can look for a message without knowing which
// half gave it.
class TiledMapTest : public ToolFixture {
 protected:
  // The work folder is passed along because the source of an external tileset is looked up
  // relative to it.
  platform::Result<mbklevel::MapLevel> ReadLevel(const std::string& text, mbklevel::Placement placement) {
    auto map = ReadTmx(text, work, files);
    if (!map) return platform::Fail(map.error());
    return LevelFromMap(*map, placement);
  }
  // A map the strict import takes, which no forgiving one needs to change.
  platform::Result<level::Level> FromTmx(const std::string& text) {
    // Strict goes first and its error is the one returned, so the refusal tests that call this see
    // the strict wording.
    auto strict = ReadLevel(text, mbklevel::Placement::Strict);
    if (!strict) return platform::Fail(strict.error());
    auto forgiving = ReadLevel(text, mbklevel::Placement::Forgiving);
    // The && keeps a failed forgiving read from being dereferenced. A note alone is enough to fail
    // here: a map that strict takes must bring no message to the user.
    EXPECT_TRUE(forgiving && forgiving->level == strict->level && forgiving->notes.empty());
    return strict->level;
  }
  // The JSON twin of FromTmx. It reads with strict placement alone; the comparison with forgiving
  // placement is made for TMX only.
  platform::Result<level::Level> FromTmj(const std::string& text) {
    auto map = ReadTmj(text, work, files);
    if (!map) return platform::Fail(map.error());
    auto read = LevelFromMap(*map, mbklevel::Placement::Strict);
    if (!read) return platform::Fail(read.error());
    return read->level;
  }
};

TEST_F(TiledMapTest, RandomLevelsComeBackFromBothFormats) {
  // The fixed seed lets a failing round come up again on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const level::Level level = RandomLevel(random);
    auto tmx = FromTmx(mbklevel::WriteTmx(level, Images));
    // This must be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(tmx) << tmx.error().message;
    EXPECT_EQ(*tmx, level);
    auto tmj = FromTmj(mbklevel::WriteTmj(level, Images));
    ASSERT_TRUE(tmj) << tmj.error().message;
    EXPECT_EQ(*tmj, level);
  }
}

TEST_F(TiledMapTest, ObjectsSitAtTheirCellsBottomEdgeAndTilesAreBlockPlusOne) {
  level::Level level;
  // The field starts at column 2, row 2, so this is the first cell written. Block 20 becomes GID
  // 21, and the empty cell beside it, block 0, becomes GID 1.
  level.field.At(2, 2) = 20;
  level.field.At(3, 2) = 0;
  level.creatures.count = 2;
  // Records count from 1 and end in type, column and row. MOMBAK is type 1, and the creature
  // tileset starts at GID 22, so the GID is 21 + type: 22 here and 27 for type 6.
  level.creatures.Record(1) = {true, 1, 2, 2};
  level.creatures.Record(2) = {true, 6, 30, 18};
  const std::string tmx = mbklevel::WriteTmx(level, Images);
  EXPECT_NE(tmx.find("<data encoding=\"csv\">\n21,1,1,"), std::string::npos) << tmx;
  EXPECT_NE(tmx.find("name=\"MOMBAK\" gid=\"22\" x=\"0\" y=\"10\" width=\"10\" height=\"10\""), std::string::npos);
  // Column 30 gives x = (30 - 2) * 10 = 280. Row 18 gives y = (18 - 1) * 10 = 170, one cell more
  // than the top edge at 160, because y is the bottom of the object.
  EXPECT_NE(tmx.find("name=\"spiky ball\" gid=\"27\" x=\"280\" y=\"170\""), std::string::npos);
  EXPECT_NE(tmx.find("infinite=\"0\""), std::string::npos);
  EXPECT_NE(tmx.find("draworder=\"index\""), std::string::npos);
  const std::string csv = mbklevel::WriteCsv(level);
  // The plain CSV holds block numbers, not GIDs, so the same cells read 20,0,0 here and 21,1,1 in
  // the map.
  EXPECT_TRUE(csv.starts_with("20,0,0,")) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 17);
  // A row of 29 cells has 28 commas and none after the last cell; with one newline to each of the
  // 17 rows, the last row ends in one too.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), ','), 17 * 28);
}

// The 493 GIDs of a level as little-endian words.
Bytes GidBytes(const level::Level& level) {
  Bytes bytes;
  // Shifting the bytes out one at a time gives the same order on any host. Block 0 becomes GID 1
  // and so the bytes 1, 0, 0, 0; the whole field takes 493 * 4 = 1972 bytes.
  for (int16_t cell : level.field.cells())
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>((cell + 1) >> (8 * k)));
  return bytes;
}

// Written out here so that the import's decoder is checked against an independent encoder.
std::string Base64(const Bytes& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may hold fewer than three bytes. For the 1972 bytes of a level one byte is
    // left over, so the uncompressed text ends in two padding signs.
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t bits = uint32_t{bytes[i]} << 16;
    if (n > 1) bits |= uint32_t{bytes[i + 1]} << 8;
    if (n > 2) bits |= bytes[i + 2];
    // A group of n bytes gives n + 1 digits and the rest is padding. The single byte 1 makes bits
    // 0x010000, whose first two digits are 0 and 16, so it is written AQ==.
    for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[(bits >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// zlib (windowBits 15) or gzip (31) of the bytes.
Bytes Deflate(const Bytes& bytes, int windowBits) {
  // Zeroing the struct matters: deflateInit2 reads the allocator fields, and null there selects
  // zlib's own allocator.
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound is asked for after deflateInit2, so that it reflects the chosen settings. The output
  // has to fit in one buffer because deflate is called only once.
  Bytes out(deflateBound(&stream, bytes.size()) + 32);
  // zlib declares next_in without const by default, but deflate only reads from it.
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // Z_STREAM_END shows that everything was taken in and the trailer written. Any other result
  // would hand the tests a truncated stream.
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Swaps the layer's whole data element for another one. The new text serves as a regex format
// string, where a dollar sign would be special; the digits, tags and base64 passed in contain
// none.
std::string ReplaceCsvData(std::string tmx, const std::string& data) {
  return std::regex_replace(tmx, std::regex("<data encoding=\"csv\">[^<]*</data>"), data);
}

TEST_F(TiledMapTest, EveryLayerEncodingTiledWritesIsRead) {
  const level::Level level = SampleLevel();
  const Bytes gids = GidBytes(level);
  const std::string tmx = mbklevel::WriteTmx(level, Images);
  // The oldest form: one tile element per cell, in the same row order as the CSV, with the GID as
  // an attribute.
  std::string xmlTiles = "<data>";
  for (int16_t cell : level.field.cells()) xmlTiles += "<tile gid=\"" + std::to_string(cell + 1) + "\"/>";
  xmlTiles += "</data>";
  // The first entry has line breaks and spaces around its base64 text, so the reader must pass
  // over white space there. The other two compressed forms differ only in the windowBits given to
  // Deflate and in the name of the compression.
  const std::pair<const char*, std::string> tmxData[] = {
      {"base64", "<data encoding=\"base64\">\n   " + Base64(gids) + "\n  </data>"},
      {"base64 zlib", "<data encoding=\"base64\" compression=\"zlib\">" + Base64(Deflate(gids, 15)) + "</data>"},
      {"base64 gzip", "<data encoding=\"base64\" compression=\"gzip\">" + Base64(Deflate(gids, 31)) + "</data>"},
      {"tile elements", xmlTiles},
  };
  for (const auto& [what, data] : tmxData) {
    auto back = FromTmx(ReplaceCsvData(tmx, data));
    ASSERT_TRUE(back) << what << ": " << back.error().message;
    EXPECT_EQ(*back, level) << what;
  }

  const std::string tmj = mbklevel::WriteTmj(level, Images);
  // In JSON the encoding and compression are keys of the layer itself, so each replacement brings
  // them along with the data, which turns from an array into a string.
  const std::pair<const char*, std::string> tmjData[] = {
      {"base64", "\"encoding\": \"base64\", \"data\": \"" + Base64(gids) + "\""},
      {"base64 zlib",
       "\"encoding\": \"base64\", \"compression\": \"zlib\", \"data\": \"" + Base64(Deflate(gids, 15)) + "\""},
      {"base64 gzip",
       "\"encoding\": \"base64\", \"compression\": \"gzip\", \"data\": \"" + Base64(Deflate(gids, 31)) + "\""},
  };
  for (const auto& [what, data] : tmjData) {
    // The match runs to the first closing bracket, which is the end of the array since it holds
    // only numbers.
    const std::string text = std::regex_replace(tmj, std::regex("\"data\": \\[[^\\]]*\\]"), data);
    // If the pattern matched nothing, the plain array would stay in place and the import would
    // succeed without ever decoding the new form.
    ASSERT_NE(text, tmj);
    auto back = FromTmj(text);
    ASSERT_TRUE(back) << what << ": " << back.error().message;
    EXPECT_EQ(*back, level) << what;
  }
}

TEST_F(TiledMapTest, TilesetsAreFoundByNameInExternalFilesAtAnyFirstGid) {
  level::Level level = SampleLevel();
  // Creatures first at GID 1, blocks from GID 8, both in files of their own.
  {
    // Neither file lists any tiles or a picture. The name and the map's first GID must be enough
    // to tell what a GID stands for.
    const std::string tsx = "<?xml version=\"1.0\"?><tileset name=\"creatures\" tilewidth=\"10\" tileheight=\"10\"/>";
    testsupport::WriteBytes(work / "c.tsx", Bytes(tsx.begin(), tsx.end()));
    // A JSON tileset is used from an XML map, so the format of a tileset must be found from the
    // tileset and not from the map that names it.
    const std::string tsj = "{\"name\": \"blocks\", \"tilewidth\": 10}";
    testsupport::WriteBytes(work / "b.tsj", Bytes(tsj.begin(), tsj.end()));
  }
  std::string tmx = mbklevel::WriteTmx(level, Images);
  // The lazy match stops at the first closing tag, so the creature tileset after it survives for
  // the next replacement. [\s\S] is used because a dot does not match line breaks.
  tmx = std::regex_replace(tmx, std::regex("<tileset firstgid=\"1\"[\\s\\S]*?</tileset>"),
                           "<tileset firstgid=\"8\" source=\"b.tsj\"/>");
  tmx = std::regex_replace(tmx, std::regex("<tileset firstgid=\"22\"[\\s\\S]*?</tileset>"),
                           "<tileset firstgid=\"1\" source=\"c.tsx\"/>");
  std::string csv;
  // Piece by piece: a sum of strings here draws a false overlap warning from GCC 12.
  for (int i = 0; i < level::CellCount; ++i) {
    if (i > 0) csv += ',';
    // With blocks from GID 8, block 0 is written as 8 and block 20 as 28. The creatures take 1 to
    // 7, so a reader that assumed the exported numbering would go wrong on both layers.
    csv += std::to_string(level.field.cells()[i] + 8);
  }
  tmx = ReplaceCsvData(tmx, "<data encoding=\"csv\">" + csv + "</data>");
  // Turns creature GIDs 22 to 28 into 1 to 7. No result can match a later pattern, so the order of
  // the rounds does no harm. The space before gid in the pattern keeps firstgid from matching.
  for (int type = 1; type <= 7; ++type)
    tmx = std::regex_replace(tmx, std::regex(" gid=\"" + std::to_string(21 + type) + "\""),
                             " gid=\"" + std::to_string(type) + "\"");
  auto back = FromTmx(tmx);
  ASSERT_TRUE(back) << back.error().message << "\n" << tmx;
  EXPECT_EQ(*back, level);

  // The same map text, now with one of its tilesets gone: the error must name the file and give
  // the system's reason.
  fs::remove(work / "c.tsx");
  auto missing = FromTmx(tmx);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("c.tsx: No such file or directory"), std::string::npos)
      << missing.error().message;
}

TEST_F(TiledMapTest, GidZeroIsAnEmptyCell) {
  level::Level level = SampleLevel();
  // Tiled writes 0 for a cell with nothing in it, while the export writes block 0 as GID 1. Only
  // the first cell is given as 0 here; the others keep their exported GIDs.
  std::string csv = "0";
  for (int i = 1; i < level::CellCount; ++i) {
    csv += ',';
    csv += std::to_string(level.field.cells()[i] + 1);
  }
  auto back = FromTmx(ReplaceCsvData(mbklevel::WriteTmx(level, Images), "<data encoding=\"csv\">" + csv + "</data>"));
  ASSERT_TRUE(back) << back.error().message;
  // Both spellings of an empty cell have to end as block 0.
  level.field.cells()[0] = 0;
  EXPECT_EQ(*back, level);
}

// One spoiled copy of a good map. Each case changes a single thing, so that the check it is meant
// for is the one that answers.
struct Refusal {
  const char* what;
  std::function<std::string(std::string)> change;  // of the sample's TMX
  // Part of the expected error; the full message may say more around it.
  const char* message;
};

// Changes the first occurrence only. A text that is not found fails the test by name, so a change
// in the export's layout cannot leave a case running on an unspoiled map. EXPECT is used because
// ASSERT cannot return from a function with a result.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Keeps the opening tag of the object group and puts the given objects in place of its content; an
// empty string leaves a group with no objects. Like ReplaceCsvData it uses its argument as a
// format string, so that must not contain a dollar sign.
std::string Objects(const std::string& tmx, const std::string& objects) {
  return std::regex_replace(tmx, std::regex("(<objectgroup[^>]*>)[\\s\\S]*</objectgroup>"),
                            "$1" + objects + "</objectgroup>");
}

TEST_F(TiledMapTest, MapsTheEditorCouldNotHoldAreRefusedWithAClearMessage) {
  const std::string mombak = "<object id=\"1\" gid=\"22\" x=\"0\" y=\"10\" width=\"10\" height=\"10\"/>";
  // GID 23 is creature type 2. Its centre is at x 45, y 35, which is column 4 + 2 = 6 and row 3 +
  // 2 = 5, the cell named in several messages below.
  const std::string imp = "<object id=\"2\" gid=\"23\" x=\"40\" y=\"40\" width=\"10\" height=\"10\"/>";
  // The cases that edit the start of the CSV change only the first cell, hence x 0, y 0. The short
  // layer loses that cell altogether, which leaves 492 of 493. GID 22 is the first creature and
  // GID 29 the first number after both tilesets.
  const Refusal cases[] = {
      {"30 x 17",
       [](auto t) {
         // The word tilewidth at the end ties the match to the map element, as the layer has a
         // width and height of its own.
         return Replace(t, "width=\"29\" height=\"17\" tilewidth", "width=\"30\" height=\"17\" tilewidth");
       },
       "the map is 30 x 17 tiles, must be 29 x 17"},
      {"tiles of 16",
       [](auto t) {
         // Matching up to infinite picks the tile size of the map rather than that of a tileset.
         return Replace(t, "tilewidth=\"10\" tileheight=\"10\" infinite",
                        "tilewidth=\"16\" tileheight=\"16\" infinite");
       },
       "the tiles are 16 x 16 pixels, must be 10 x 10"},
      {"infinite", [](auto t) { return Replace(t, "infinite=\"0\"", "infinite=\"1\""); }, "the map is infinite"},
      {"isometric", [](auto t) { return Replace(t, "orthogonal", "isometric"); },
       "the map is isometric, must be orthogonal"},
      {"flipped horizontally",
       [](auto t) { return Replace(t, "<data encoding=\"csv\">\n1,", "<data encoding=\"csv\">\n2147483649,"); },
       "the tile at x 0, y 0 (column 2, row 2) is flipped or rotated"},
      {"turned (diagonal bit)",
       [](auto t) { return Replace(t, "<data encoding=\"csv\">\n1,", "<data encoding=\"csv\">\n536870913,"); },
       "the tile at x 0, y 0 (column 2, row 2) is flipped or rotated"},
      {"a creature tile in the grid",
       [](auto t) { return Replace(t, "<data encoding=\"csv\">\n1,", "<data encoding=\"csv\">\n22,"); },
       "the tile (GID 22) at x 0, y 0 (column 2, row 2) is not one of the 21 blocks"},
      {"a GID past every tileset",
       [](auto t) { return Replace(t, "<data encoding=\"csv\">\n1,", "<data encoding=\"csv\">\n29,"); },
       "the tile (GID 29) at x 0, y 0 (column 2, row 2) is not one of the 21 blocks"},
      {"a short layer", [](auto t) { return Replace(t, "<data encoding=\"csv\">\n1,", "<data encoding=\"csv\">\n"); },
       "with 492 tiles, must be 29 x 17 with 493"},
      {"zstd",
       [](auto t) {
         // Unsupported compression has a message of its own, apart from the one for damaged data
         // in the next case.
         return ReplaceCsvData(t, "<data encoding=\"base64\" compression=\"zstd\">KLUv/SAEIQAAAQAAAA==</data>");
       },
       "zstd-compressed layer data is not read"},
      {"damaged zlib",
       [](auto t) { return ReplaceCsvData(t, "<data encoding=\"base64\" compression=\"zlib\">eJwLSS0u</data>"); },
       "the compressed layer data is damaged"},
      {"no tile layer", [](auto t) { return std::regex_replace(t, std::regex("<layer[\\s\\S]*</layer>"), ""); },
       "the map has no tile layer"},
      {"an object without a tile",
       [&](auto t) { return Objects(t, mombak + "<object id=\"2\" x=\"40\" y=\"40\" width=\"10\" height=\"10\"/>"); },
       "object 2 at x 40, y 40 (column 6, row 6) has no tile"},
      {"an object between cells",
       [&](auto t) {
         // The centre is at x 50, y 35. A centre on the line between two cells belongs to the
         // right one: 50 / 10 + 2 = column 7. The object without a tile in the case before has y
         // as its top edge, so its centre is at 45 and its row is 6, not 5.
         return Objects(t, mombak + "<object id=\"2\" gid=\"23\" x=\"45\" y=\"40\" width=\"10\" height=\"10\"/>");
       },
       "object 2 is off the 10-pixel grid, at x 45, y 40 (column 7, row 5), where its centre lies"},
      {"a scaled object",
       [&](auto t) {
         // The cell follows the object's real size: half of 20 puts the centre at x 50, y 30,
         // which is column 7, row 5.
         return Objects(t, mombak + "<object id=\"2\" gid=\"23\" x=\"40\" y=\"40\" width=\"20\" height=\"20\"/>");
       },
       "object 2 at x 40, y 40 (column 7, row 5) is 20 x 20 pixels, must be 10 x 10"},
      {"a turned object",
       [&](auto t) {
         // The cell in the message comes from position and size alone, without the rotation, so it
         // is the same as for the upright object.
         return Objects(
             t, mombak + "<object id=\"2\" gid=\"23\" x=\"40\" y=\"40\" width=\"10\" height=\"10\" rotation=\"90\"/>");
       },
       "object 2 at x 40, y 40 (column 6, row 5) is turned 90 degrees"},
      {"an object above the field",
       [&](auto t) {
         // The bottom edge is at 0, so the centre is at -5. It has to be rounded down to -1,
         // giving row 1; rounding towards zero would give row 2 and let the object in.
         return Objects(t, mombak + "<object id=\"2\" gid=\"23\" x=\"40\" y=\"0\" width=\"10\" height=\"10\"/>");
       },
       "object 2 lies outside the field, at x 40, y 0 (column 6, row 1); the field is columns 2..30, rows 2..18"},
      {"a flipped creature",
       [&](auto t) {
         // Tiled keeps flips in the top bits of a GID: 2147483671 is 2^31 + 23, an imp flipped
         // horizontally. The flipped cells above are 2^31 + 1 and, for the diagonal bit, 2^29 + 1.
         return Objects(t,
                        mombak + "<object id=\"2\" gid=\"2147483671\" x=\"40\" y=\"40\" width=\"10\" height=\"10\"/>");
       },
       "object 2 at x 40, y 40 (column 6, row 5) is flipped or rotated"},
      {"a block as an object",
       [&](auto t) {
         // GID 5 is block 4, a valid tile but from the wrong tileset for an object.
         return Objects(t, mombak + "<object id=\"2\" gid=\"5\" x=\"40\" y=\"40\" width=\"10\" height=\"10\"/>");
       },
       "object 2 (GID 5) at x 40, y 40 (column 6, row 5) is not one of the 7 creatures"},
      {"sixteen creatures",
       [&](auto t) {
         std::string objects = mombak;
         // Fifteen enemies beside MOMBAK make 16, one more than a level can hold.
         for (int i = 0; i < 15; ++i) objects += imp;
         return Objects(t, objects);
       },
       "the map has 16 creatures, at most 15 may be placed"},
      {"no creatures", [&](auto t) { return Objects(t, ""); }, "no MOMBAK"},
      {"enemies only", [&](auto t) { return Objects(t, imp); }, "no MOMBAK"},
      {"MOMBAK second", [&](auto t) { return Objects(t, imp + Replace(mombak, "id=\"1\"", "id=\"3\"")); },
       "object 3 at x 0, y 10 (column 2, row 2) is MOMBAK, who must be the first creature"},
      {"a second MOMBAK", [&](auto t) { return Objects(t, mombak + Replace(mombak, "id=\"1\"", "id=\"2\"")); },
       "object 2 at x 0, y 10 (column 2, row 2) is a second MOMBAK; the first is object 1 at x 0, y 10 (column 2, row "
       "2)"},
  };
  const std::string tmx = mbklevel::WriteTmx(SampleLevel(), Images);
  for (const Refusal& c : cases) {
    // Each change gets its own copy of the exported map, so no case sees the damage of another.
    auto result = FromTmx(c.change(tmx));
    ASSERT_FALSE(result) << c.what;
    EXPECT_NE(result.error().message.find(c.message), std::string::npos) << c.what << ": " << result.error().message;
  }
}

// What Tiled writes after ordinary editing: a creature dragged with
// snapping off lands between cells, and MOMBAK placed again becomes the last
// object. Each goes to the cell of its centre (a tile object's y is its
// bottom edge), MOMBAK first; --strict refuses both.
TEST_F(TiledMapTest, CreaturesBetweenCellsAndMombakAnywhereAreMovedAndTold) {
  // The positions are strings so that fractions such as 44.99 stand in the map exactly as written
  // here.
  const auto object = [](int id, int gid, const std::string& x, const std::string& y) {
    return "<object id=\"" + std::to_string(id) + "\" gid=\"" + std::to_string(gid) + "\" x=\"" + x + "\" y=\"" + y +
           "\" width=\"10\" height=\"10\"/>";
  };
  struct Forgiven {
    const char* what;
    std::string objects;
    std::vector<level::CreatureRecord> records;
    // Compared as a whole, so the wording, the number and the order of the notes all count.
    std::vector<std::string> notes;
    const char* strictRefusal;
  };
  // The centre is x + 5, y - 5, and the cell is that divided by 10, rounded down, plus 2. For
  // 68.75, 60 the centre is 73.75, 55: column 9, row 7. For 44.99, 50.01 it is 49.99, 45.01:
  // column 6, row 6. When MOMBAK goes to the front the others keep their order: 2, 7, 1 becomes 1,
  // 2, 7, where a swap would give 1, 7, 2.
  const Forgiven cases[] = {
      {"MOMBAK dragged",
       object(1, 22, "68.75", "60"),
       {{true, 1, 9, 7}},
       {"moved MOMBAK from x 68.75, y 60 to column 9, row 7"},
       "object 1 is off the 10-pixel grid, at x 68.75, y 60 (column 9, row 7), where its centre lies"},
      {"a centre on a cell's left and top edges, and just short of the next cell",
       object(1, 22, "65", "45") + object(2, 23, "44.99", "50.01"),
       {{true, 1, 9, 6}, {true, 2, 6, 6}},
       {"moved MOMBAK from x 65, y 45 to column 9, row 6", "moved imp from x 44.99, y 50.01 to column 6, row 6"},
       "object 1 is off the 10-pixel grid"},
      {"MOMBAK placed again, last",
       object(2, 23, "40", "40") + object(3, 28, "280", "170") + object(7, 22, "0", "10"),
       {{true, 1, 2, 2}, {true, 2, 6, 5}, {true, 7, 30, 18}},
       {"moved MOMBAK at x 0, y 10 (column 2, row 2) from place 3 of the object list to the first, where the game "
        "looks for him"},
       "object 7 at x 0, y 10 (column 2, row 2) is MOMBAK, who must be the first creature"},
      {"both at once, in the field's last cell",
       object(2, 23, "40", "40") + object(7, 22, "283.5", "174.9"),
       {{true, 1, 30, 18}, {true, 2, 6, 5}},
       {"moved MOMBAK from x 283.5, y 174.9 to column 30, row 18",
        "moved MOMBAK at x 283.5, y 174.9 (column 30, row 18) from place 2 of the object list to the first, where "
        "the game looks for him"},
       "object 7 is off the 10-pixel grid"},
  };
  const std::string tmx = mbklevel::WriteTmx(SampleLevel(), Images);
  for (const Forgiven& c : cases) {
    const std::string text = Objects(tmx, c.objects);
    auto read = ReadLevel(text, mbklevel::Placement::Forgiving);
    ASSERT_TRUE(read) << c.what << ": " << read.error().message;
    EXPECT_EQ(read->notes, c.notes) << c.what;
    level::Level expected = SampleLevel();
    // The sample's own creatures are cleared first, since the comparison below takes in the whole
    // level.
    expected.creatures = {};
    expected.creatures.count = static_cast<int16_t>(c.records.size());
    for (size_t k = 0; k < c.records.size(); ++k) expected.creatures.Record(static_cast<int>(k) + 1) = c.records[k];
    EXPECT_EQ(read->level, expected) << c.what;
    // The same text must fail under strict placement, which shows that the notes above stand for
    // real changes and not for maps that were fine anyway.
    auto strict = ReadLevel(text, mbklevel::Placement::Strict);
    ASSERT_FALSE(strict) << c.what;
    EXPECT_NE(strict.error().message.find(c.strictRefusal), std::string::npos)
        << c.what << ": " << strict.error().message;
  }
}

TEST_F(TiledMapTest, ImportTellsEachMoveOnALineAndStrictWritesNothing) {
  const std::string objects =
      "<object id=\"2\" gid=\"23\" x=\"40\" y=\"40\" width=\"10\" height=\"10\"/>"
      "<object id=\"3\" gid=\"22\" x=\"68.75\" y=\"60\" width=\"10\" height=\"10\"/>";
  const std::string tmx = Objects(mbklevel::WriteTmx(SampleLevel(), Images), objects);
  testsupport::WriteBytes(work / "edited.tmx", Bytes(tmx.begin(), tmx.end()));
  // Strict runs first, while the folder holds nothing but the map, so anything it wrote would show
  // up in the listing below.
  const ToolRun strict = Tool({"import", At("edited.tmx"), "-o", At("edited"), "--strict"});
  EXPECT_EQ(strict.status, 1);
  // The whole error output is compared, so a stray extra line would fail too. The hint about
  // --strict is expected from the tool as well.
  EXPECT_EQ(strict.err, "mbklevel: " + At("edited.tmx") +
                            ": object 3 is off the 10-pixel grid, at x 68.75, y 60 (column 9, row 7), where its "
                            "centre lies; without --strict it is moved to that cell\n");
  EXPECT_EQ(testsupport::NamesIn(work), std::set<std::string>{"edited.tmx"});

  const ToolRun forgiving = Tool({"import", At("edited.tmx"), "-o", At("edited")});
  ASSERT_EQ(forgiving.status, 0) << forgiving.err;
  // One line for each note, the move to a cell before the move in the list. The creature file
  // checked after it is made of 16-bit little-endian words: the count 2, then column, row and type
  // of each creature, 9, 7, 1 and 6, 5, 2.
  EXPECT_EQ(forgiving.err, "mbklevel: " + At("edited.tmx") + ": moved MOMBAK from x 68.75, y 60 to column 9, row 7\n" +
                               "mbklevel: " + At("edited.tmx") +
                               ": moved MOMBAK at x 68.75, y 60 (column 9, row 7) from place 2 of the object list to "
                               "the first, where the game looks for him\n");
  // MOMBAK first, then the imp: the pair the editor would have saved.
  EXPECT_EQ(testsupport::ReadBytes(work / "edited.cre"), (Bytes{2, 0, 9, 0, 7, 0, 1, 0, 6, 0, 5, 0, 2, 0}));
}

TEST_F(TiledMapTest, BrokenFilesAreRefusedNotCrashedOn) {
  // Text that is empty or cut short, a wrong root element, and a map whose width is not a number.
  // Any error will do, as long as one comes back.
  for (const char* text : {"", "<map", "<notamap/>", "<map width=\"x\"/>"}) EXPECT_FALSE(FromTmx(text)) << text;
  // Covers text that is not JSON, JSON whose root is not an object, and fields of the wrong type,
  // such as a number given as a string or a negative GID. A JSON reader that trusted the types
  // would throw or read the wrong member here.
  for (const char* text :
       {"", "{", "[]", "{\"type\": 5}", "{\"type\": [\"map\"]}", "{\"type\": \"map\", \"width\": \"29\"}",
        "{\"type\": \"map\", \"layers\": [{\"type\": \"tilelayer\", \"data\": [-1]}]}",
        "{\"type\": \"map\", \"layers\": [{\"type\": \"tilelayer\", \"data\": \"!!\", \"encoding\": \"base64\"}]}"})
    EXPECT_FALSE(FromTmj(text)) << text;
  // Numbers no int can hold, where sizes, ids, first GIDs and positions go:
  // refused by the checks, never cast (a cast of one is undefined, which the
  // fuzz build's sanitizer reports; its corpus keeps the map that showed it).
  for (const char* text :
       {"{\"type\": \"map\", \"width\": 1e30, \"height\": -1e30, \"tilewidth\": 1e300, \"tileheight\": 10}",
        "{\"type\": \"map\", \"layers\": [{\"type\": \"tilelayer\", \"width\": 29, \"height\": 1.66667e30}]}",
        "{\"type\": \"map\", \"tilesets\": [{\"firstgid\": -5e20, \"name\": \"blocks\"}]}",
        "{\"type\": \"map\", \"layers\": [{\"type\": \"objectgroup\", \"objects\": [{\"id\": 9e99, \"gid\": 22, "
        "\"x\": 1e30, \"y\": -1e30}]}]}"})
    EXPECT_FALSE(FromTmj(text)) << text;
}

TEST_F(TiledMapTest, ImportWritesThePairAndReplacesOneOnlyWhenForced) {
  const level::Level level = SampleLevel();
  WriteLevel("story", level);
  // The level is named without an extension here and as story.lvl further down; both must find the
  // same pair. The format of the map follows from the extension of the output.
  ASSERT_EQ(Tool({"export", At("story"), "-o", At("story.tmx")}).status, 0);
  // The pictures are named after the map, so several exports can share a folder without
  // overwriting each other's.
  EXPECT_TRUE(fs::exists(work / "story-blocks.png"));
  EXPECT_TRUE(fs::exists(work / "story-creatures.png"));
  ASSERT_EQ(Tool({"export", At("story.lvl"), "-o", At("story.json")}).status, 0);

  const ToolRun fresh = Tool({"import", At("story.tmx"), "-o", At("copy")});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  // Comparing the files byte by byte is stricter than comparing levels, as it also covers how the
  // pair is written.
  EXPECT_EQ(testsupport::ReadBytes(work / "copy.lvl"), testsupport::ReadBytes(work / "story.lvl"));
  EXPECT_EQ(testsupport::ReadBytes(work / "copy.cre"), testsupport::ReadBytes(work / "story.cre"));

  // A different level over the copy: refused without --force, the old pair kept.
  level::Level other = level;
  other.field.At(10, 10) = 0;
  other.creatures.count = 1;
  WriteLevel("other", other);
  ASSERT_EQ(Tool({"export", At("other"), "-o", At("other.tmj")}).status, 0);
  // Kept to show that a refusal leaves the creature file alone, although the message names only
  // the .lvl.
  const Bytes before = testsupport::ReadBytes(work / "copy.cre");
  // The output is given with its extension this time; the message must still name copy.lvl and not
  // add a second one.
  const ToolRun refused = Tool({"import", At("other.tmj"), "-o", At("copy.lvl")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "mbklevel: " + At("copy") + ".lvl exists; give --force to replace the pair\n");
  EXPECT_EQ(testsupport::ReadBytes(work / "copy.cre"), before);
  // Only the creature file there: refused all the same.
  fs::remove(work / "copy.lvl");
  // Either file of the pair is enough to stop the import, or a lone creature file would be
  // overwritten without a word.
  EXPECT_EQ(Tool({"import", At("other.tmj"), "-o", At("copy")}).status, 1);
  // A pair spelt in upper case is the one the save would replace.
  fs::copy_file(work / "story.lvl", work / "UPPER.LVL");
  // The output is named UPPER without an extension, and the existing file must be found and named
  // in its own spelling even where file names are case-sensitive.
  const ToolRun upper = Tool({"import", At("other.tmj"), "-o", At("UPPER")});
  EXPECT_EQ(upper.status, 1);
  EXPECT_EQ(upper.err, "mbklevel: " + At("UPPER") + ".LVL exists; give --force to replace the pair\n");
  EXPECT_EQ(testsupport::ReadBytes(work / "UPPER.LVL"), testsupport::ReadBytes(work / "story.lvl"));

  // Only copy.cre is left at this point, so the forced import replaces one file and creates the
  // other. Both must then belong to the new level.
  const ToolRun forced = Tool({"import", At("other.tmj"), "-o", At("copy"), "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(testsupport::ReadBytes(work / "copy.cre"), testsupport::ReadBytes(work / "other.cre"));
  EXPECT_EQ(testsupport::ReadBytes(work / "copy.lvl"), testsupport::ReadBytes(work / "other.lvl"));

  // From standard input, with the format named.
  const std::string tmx = mbklevel::WriteTmx(level, Images);
  // Standard input has no extension to tell the format from, so --format has to say it.
  const ToolRun piped = Tool({"import", "-", "--format", "tmx", "-o", At("piped")}, tmx);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(testsupport::ReadBytes(work / "piped.lvl"), testsupport::ReadBytes(work / "story.lvl"));
}

TEST_F(TiledMapTest, ARefusedImportWritesNothing) {
  const std::string tmx = Replace(mbklevel::WriteTmx(SampleLevel(), Images), "infinite=\"0\"", "infinite=\"1\"");
  testsupport::WriteBytes(work / "endless.tmx", Bytes(tmx.begin(), tmx.end()));
  const ToolRun run = Tool({"import", At("endless.tmx"), "-o", At("endless")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "mbklevel: " + At("endless.tmx") + ": the map is infinite, must be a fixed 29 x 17 tiles\n");
  // The map itself is the only file allowed in the folder: no half of a pair and no temporary file
  // may be left behind.
  EXPECT_EQ(testsupport::NamesIn(work), std::set<std::string>{"endless.tmx"});
}

TEST_F(TiledMapTest, TheTilesetStripsHoldThePicturesInPaletteColours) {
  WriteLevel("story", SampleLevel());
  ASSERT_EQ(Tool({"export", At("story"), "-o", At("story.tmx")}).status, 0);
  const RgbImage blocks = ReadPng(work / "story-blocks.png");
  // 21 blocks of 10 pixels side by side; the 7 creatures below make 70 in the same way.
  EXPECT_EQ(blocks.width, 210);
  EXPECT_EQ(blocks.height, 10);
  // Decoded directly because the test needs the colour map, which it checks for before reading it.
  const auto creatures = platform::DecodePng(testsupport::ReadBytes(work / "story-creatures.png"));
  ASSERT_TRUE(creatures) << creatures.error().message;
  EXPECT_EQ(creatures->width, 70);
  ASSERT_TRUE(creatures->colourMapped);
  ASSERT_GE(creatures->colourMap.size(), 4u);
  // The colour map has four bytes per colour, so index 3 is the alpha of colour 0.
  EXPECT_EQ(creatures->colourMap[3], 0) << "colour 0 must be transparent";
}

// The arms of each wall piece, as the joining of walls painted with shift
// gives them: block, then up, right, down, left.
TEST_F(TiledMapTest, TheWangSetWallsJoinsEachPieceAsPaintingWithShiftDoes) {
  const std::map<int, std::array<int, 4>> joins = {
      {1, {0, 1, 0, 1}}, {2, {1, 0, 1, 0}},  {3, {1, 1, 1, 1}},  {4, {1, 1, 0, 1}},
      {5, {0, 1, 1, 1}}, {6, {1, 0, 1, 1}},  {7, {1, 1, 1, 0}},  {8, {0, 0, 1, 1}},
      {9, {0, 1, 1, 0}}, {10, {1, 0, 0, 1}}, {11, {1, 1, 0, 0}},
  };
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(mbklevel::WriteTsx(mbklevel::TilesetKind::Blocks, "b.png").c_str()));
  // pugixml returns an empty node for a missing child, so a missing element fails the checks below
  // instead of crashing the test.
  const pugi::xml_node wangset = doc.child("tileset").child("wangsets").child("wangset");
  EXPECT_STREQ(wangset.attribute("name").as_string(), "walls");
  EXPECT_STREQ(wangset.attribute("type").as_string(), "edge");
  // One colour is enough, since an edge either joins or does not.
  EXPECT_EQ(std::distance(wangset.children("wangcolor").begin(), wangset.children("wangcolor").end()), 1);
  std::map<int, std::array<int, 4>> found;
  for (pugi::xml_node tile : wangset.children("wangtile")) {
    std::vector<int> ids;
    std::stringstream text(tile.attribute("wangid").as_string());
    for (std::string id; std::getline(text, id, ',');) ids.push_back(std::stoi(id));
    // Guards the fixed indexes used below.
    ASSERT_EQ(ids.size(), 8u) << tile.attribute("wangid").as_string();
    // An edge set: the corners (odd places) carry no colour.
    EXPECT_EQ(ids[1] + ids[3] + ids[5] + ids[7], 0) << tile.attribute("wangid").as_string();
    // The eight numbers run clockwise from the top, so places 0, 2, 4 and 6 are up, right, down
    // and left. Tile ids count from 0 and are therefore the block numbers, without the 1 added for
    // GIDs.
    found[tile.attribute("tileid").as_int()] = {ids[0], ids[2], ids[4], ids[6]};
  }
  // Comparing the whole map also shows that no tile other than the eleven walls is in the set. The
  // loop after it packs the arms into an index, up 1, right 2, down 4, left 8: block 1 joins right
  // and left, so entry 2 + 8 = 10 of the table must be 1.
  EXPECT_EQ(found, joins);
  // The editor's joining gives a piece exactly these arms when it has
  // neighbours on them all.
  for (const auto& [block, arms] : joins)
    EXPECT_EQ(editor::BorderShapeTable[arms[0] | arms[1] << 1 | arms[2] << 2 | arms[3] << 3], block) << block;
}

TEST_F(TiledMapTest, EveryTileIsNamedAndTyped) {
  for (const auto& [kind, count] :
       {std::pair{mbklevel::TilesetKind::Blocks, 21}, {mbklevel::TilesetKind::Creatures, 7}}) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(mbklevel::WriteTsx(kind, "t.png").c_str()));
    std::set<std::string> names;
    int tiles = 0;
    for (pugi::xml_node tile : doc.child("tileset").children("tile")) {
      ++tiles;
      EXPECT_NE(std::string(tile.attribute("type").as_string()), "");
      // The display name is a custom property that is itself called name, hence the word twice in
      // the lookup.
      const pugi::xml_node property = tile.child("properties").find_child_by_attribute("property", "name", "name");
      // insert reports false for a name already seen, so two tiles that share a name fail here.
      EXPECT_TRUE(names.insert(property.attribute("value").as_string()).second)
          << property.attribute("value").as_string();
    }
    EXPECT_EQ(tiles, count);
  }
  const std::pair<int, const char*> blocks[] = {{1, "wall left-right"}, {12, "item"},       {13, "berserk item"},
                                                {16, "jewel"},          {17, "teleporter"}, {18, "deadly cross"}};
  for (const auto& [block, name] : blocks) EXPECT_EQ(mbklevel::BlockTile(block).name, name);
  for (int block = 1; block <= 11; ++block) {
    EXPECT_EQ(mbklevel::BlockTile(block).type, "wall");
    // A wall is named by its arms.
    const std::array<int, 4> arms = mbklevel::WallJoins(block);
    const char* sides[] = {"up", "right", "down", "left"};
    // Checked both ways: a side must be in the name when the piece has that arm and absent when it
    // does not. Block 1, "wall left-right", must not mention up or down.
    for (int side = 0; side < 4; ++side)
      EXPECT_EQ(mbklevel::BlockTile(block).name.find(sides[side]) != std::string::npos, arms[side] == 1)
          << block << " " << sides[side];
  }
  EXPECT_EQ(mbklevel::BlockTile(17).type, "teleporter");
  EXPECT_EQ(mbklevel::CreatureTile(1).type, "mombak");
  for (int type = 2; type <= 7; ++type) EXPECT_EQ(mbklevel::CreatureTile(type).type, "enemy");
  // The map embeds the same tilesets.
  const std::string tmx = mbklevel::WriteTmx(SampleLevel(), Images);
  // Inside a tileset the teleporter is tile 17, its block number, although cells refer to it as
  // GID 18.
  EXPECT_NE(tmx.find("<tile id=\"17\" type=\"teleporter\">"), std::string::npos);
  EXPECT_NE(tmx.find("<wangtile tileid=\"3\" wangid=\"1,0,1,0,1,0,1,0\" />"), std::string::npos);
  const std::string tmj = mbklevel::WriteTmj(SampleLevel(), Images);
  EXPECT_NE(tmj.find("\"value\": \"deadly cross\""), std::string::npos);
}

TEST_F(TiledMapTest, TheExtensionIsShownOrInstalledWithItsTilesets) {
  const ToolRun shown = Tool({"tiled-extension"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The path is printed alone on one line, so that a script can use it as it is.
  EXPECT_EQ(shown.out, (fs::path(MBK_DATA_DIR) / "tiled" / "mbk-format.js").string() + "\n");
  // Neither ext nor the folder inside it exists yet, so the install has to create both.
  const ToolRun installed = Tool({"tiled-extension", "--install", "--to", At("ext/mbkedit")});
  ASSERT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(testsupport::NamesIn(work / "ext" / "mbkedit"),
            (std::set<std::string>{"mbk-format.js", "mombak-blocks.png", "mombak-blocks.tsx", "mombak-creatures.png",
                                   "mombak-creatures.tsx"}));
  EXPECT_EQ(testsupport::ReadBytes(work / "ext" / "mbkedit" / "mbk-format.js"),
            testsupport::ReadBytes(fs::path(MBK_DATA_DIR) / "tiled" / "mbk-format.js"));
  const Bytes tsx = testsupport::ReadBytes(work / "ext" / "mbkedit" / "mombak-blocks.tsx");
  // The installed tileset must be the very text that WriteTsx gives, so the extension and the
  // exports cannot drift apart.
  EXPECT_EQ(std::string(tsx.begin(), tsx.end()),
            mbklevel::WriteTsx(mbklevel::TilesetKind::Blocks, "mombak-blocks.png"));
  // --to without --install is a usage error, which has status 2; work that was refused or failed
  // has status 1.
  EXPECT_EQ(Tool({"tiled-extension", "--to", At("x")}).status, 2);
}

TEST_F(TiledMapTest, FoldersOfLevelsBecomeFoldersOfMapsSharingTheirTilesetsAndBack) {
  fs::create_directories(work / "levels");
  fs::create_directories(work / "other");
  // One cell apart from the sample, so that mixing up a and b on the way out or back would show.
  level::Level second = SampleLevel();
  second.field.At(5, 5) = 17;
  WriteLevel("levels/a", SampleLevel());
  WriteLevel("levels/b", second);
  WriteLevel("other/a", second);

  // With several levels the output is a folder. The tilesets are written once there and the maps
  // refer to them, instead of each embedding its own.
  const ToolRun exported = Tool({"export", At("levels/a"), At("levels/b.lvl"), "-o", At("maps"), "--world"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(testsupport::NamesIn(work / "maps"),
            (std::set<std::string>{"a.tmx", "b.tmx", "levels.world", "levels.tiled-project", "mombak-blocks.png",
                                   "mombak-blocks.tsx", "mombak-creatures.png", "mombak-creatures.tsx"}));
  const Bytes map = testsupport::ReadBytes(work / "maps" / "b.tmx");
  EXPECT_NE(std::string(map.begin(), map.end()).find("<tileset firstgid=\"1\" source=\"mombak-blocks.tsx\" />"),
            std::string::npos);
  const Bytes world = testsupport::ReadBytes(work / "maps" / "levels.world");
  EXPECT_NE(std::string(world.begin(), world.end()).find("\"fileName\": \"b.tmx\""), std::string::npos);

  // One name for two levels: nothing written.
  const ToolRun clash = Tool({"export", At("levels/a"), At("other/a"), "-o", At("clash")});
  EXPECT_EQ(clash.status, 1);
  EXPECT_NE(clash.err.find("would both be a.tmx; nothing was written"), std::string::npos) << clash.err;
  EXPECT_FALSE(fs::exists(work / "clash"));
  // A world needs a folder of maps, so asking for one beside a single map file is a usage error.
  EXPECT_EQ(Tool({"export", At("levels/a"), "-o", At("one.tmx"), "--world"}).status, 2);
  // The trailing slash marks the output as a folder even for a single level, and --format gives
  // what an extension would otherwise tell.
  ASSERT_EQ(Tool({"export", At("levels/a"), "-o", At("json") + "/", "--format", "tmj"}).status, 0);
  const Bytes tmj = testsupport::ReadBytes(work / "json" / "a.tmj");
  EXPECT_NE(std::string(tmj.begin(), tmj.end()).find("\"source\": \"mombak-creatures.tsx\""), std::string::npos);

  // Back, through the shared tilesets; a map whose name the editor could
  // not load is refused, the others imported.
  fs::copy_file(work / "maps" / "a.tmx", work / "maps" / "my.level.tmx");
  // The bad name stands in the middle, so b shows that the import carries on after a refusal. The
  // status is still 1, so a script can tell that something was left out.
  const ToolRun imported =
      Tool({"import", At("maps/a.tmx"), At("maps/my.level.tmx"), At("maps/b.tmx"), "-o", At("back"), "--force"});
  EXPECT_EQ(imported.status, 1);
  EXPECT_EQ(imported.err, "mbklevel: " + At("maps/my.level.tmx") +
                              ": 'my.level' cannot be loaded by the editor: " + level::LevelNameRule + "\n");
  for (const char* base : {"a", "b"})
    for (const char* extension : {".lvl", ".cre"})
      EXPECT_EQ(testsupport::ReadBytes(work / "back" / (std::string(base) + extension)),
                testsupport::ReadBytes(work / "levels" / (std::string(base) + extension)))
          << base << extension;
  // Nothing at all may be written for the refused map, not even under a shortened name.
  EXPECT_EQ(testsupport::NamesIn(work / "back"), (std::set<std::string>{"a.cre", "a.lvl", "b.cre", "b.lvl"}));
}

// The tilesets, the test view and the analysis marks show no letter:
// export and those renders read the pictures and the palette alone, where
// a render of the editor screen needs the font, and says so. None of them
// reads the pictures of the creatures' other frames, which nothing of
// theirs draws; a picture drawn that is missing is told.
TEST_F(TiledMapTest, OnlyTheEditorScreenNeedsTheFontAndNoneTheOtherFrames) {
  WriteLevel("story", SampleLevel());
  const fs::path data = work / "data";
  fs::create_directory(data);
  // The font and three pictures of other frames. If export, or the test or analysis view, came to
  // read one of them, it would fail in this reduced folder.
  const std::set<std::string> left = {"scr13.FNT", "mombak1B.blk", "en2x.blk", "en5bx.blk"};
  for (const fs::directory_entry& entry : fs::directory_iterator(MBK_DATA_DIR))
    if (entry.is_regular_file() && !left.contains(entry.path().filename().string()))
      fs::copy_file(entry.path(), data / entry.path().filename());
  // Runs the program with the reduced copy as its only data folder, so a file left out cannot be
  // found elsewhere. The streams are new for each run, so one run's messages do not reach the
  // next.
  auto run = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    std::istringstream in;
    mbklevel::Context io{files, out, err, in, {data}};
    return ToolRun{mbklevel::RunProgram(args, io), out.str(), err.str()};
  };
  const ToolRun exported = run({"export", At("story"), "-o", At("story.tmx")});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(ReadPng(work / "story-blocks.png").width, 210);
  for (const char* view : {"test", "analysis"}) {
    const ToolRun rendered = run({"render", At("story"), "--view", view, "-o", At("story.png")});
    EXPECT_EQ(rendered.status, 0) << view << ": " << rendered.err;
    EXPECT_EQ(ReadPng(work / "story.png").width, 640) << view;
  }
  // The failure must name the missing font and leave no picture behind.
  const ToolRun rendered = run({"render", At("story"), "--view", "editor", "-o", At("editor.png")});
  EXPECT_EQ(rendered.status, 1);
  EXPECT_NE(rendered.err.find("scr13.FNT"), std::string::npos) << rendered.err;
  EXPECT_FALSE(fs::exists(work / "editor.png"));

  // This picture is one the view draws, so its absence must be an error and not a gap in the
  // image. The font is still missing too, yet the message has to name the picture.
  fs::remove(data / "en5a.blk");
  const ToolRun without = run({"render", At("story"), "-o", At("test.png")});
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.err.find("en5a.blk"), std::string::npos) << without.err;
  EXPECT_FALSE(fs::exists(work / "test.png"));
}

}  // namespace
}  // namespace tooltest
