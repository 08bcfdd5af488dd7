// What the map reader takes from a damaged or hostile map: every number
// whole and exactly, a first GID for every tileset, nothing after a
// compressed layer, no nesting without end, and no message longer than a
// few dozen characters of the map.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mbklevel/tiled_map.h"
#include "tests/mbklevel/tool_support.h"

namespace tooltest {
namespace {

// Checks what the TMX and TMJ readers refuse, and in which exact words. Most inputs start as an
// export of SampleLevel with one spot changed, by Replace for a value or by TmxWithData for the
// whole layer, and go through Refusal, which gives the error message or "taken". The unchanged
// export is first asserted to be taken where a test depends on it, so that a later refusal can
// come only from the change. The last test goes through the tool itself, to reach standard input.
const mbklevel::TilesetImages Images{"m-blocks.png", "m-creatures.png"};

// Encodes three bytes at a time as four digits of 6 bits. A short last group is filled with zero
// bits, and its n bytes give n + 1 digits before the '=' signs: the single byte 1 becomes
// 0x010000, whose digits are 0 and 16, so the text is "AQ==".
std::string Base64(const std::vector<uint8_t>& bytes) {
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t bits = 0;
    for (size_t k = 0; k < 3; ++k) bits = bits << 8 | (k < n ? bytes[i + k] : 0);
    for (size_t k = 0; k < 4; ++k) text += k <= n ? Digits[bits >> (18 - 6 * k) & 63] : '=';
  }
  return text;
}

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& bytes) {
  // In and out value: the room available before the call, the length really used after it, to
  // which the buffer is then cut.
  uLongf size = compressBound(bytes.size());
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, bytes.data(), bytes.size(), 9), Z_OK);
  out.resize(size);
  return out;
}

// Changes only the first occurrence. A pattern that is not there fails the test, because the
// unchanged text would otherwise be tested as if it were damaged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class MapLimits : public ToolFixture {
 protected:
  // The reading's refusal, or "taken".
  std::string Refusal(bool tmx, const std::string& text) {
    // A map can be refused at two stages, while its text is read or while a level is made of it;
    // the first error is the one returned.
    auto map = tmx ? mbklevel::ReadTmx(text, work, files) : mbklevel::ReadTmj(text, work, files);
    if (!map) return map.error().message;
    auto level = mbklevel::LevelFromMap(*map);
    return level ? "taken" : level.error().message;
  }
  // The exported map's CSV tile layer in place of another layer data.
  std::string TmxWithData(const std::string& data) {
    const std::string tmx = mbklevel::WriteTmx(SampleLevel(), Images);
    // The exporter must write exactly this tag. The 7 is the length of "</data>", so the old
    // element goes completely and the replacement must bring its own opening and closing tags.
    const size_t from = tmx.find("<data encoding=\"csv\">");
    const size_t to = tmx.find("</data>") + 7;
    return tmx.substr(0, from) + data + tmx.substr(to);
  }
  // The layer as Tiled packs it before compression: four bytes for each tile number, lowest byte
  // first. Blocks 0..20 become 1..21, which fit the first byte, and 493 cells make 1972 bytes.
  std::vector<uint8_t> Gids() {
    const level::Level sample = SampleLevel();
    std::vector<uint8_t> bytes;
    for (int16_t cell : sample.field.cells()) bytes.insert(bytes.end(), {static_cast<uint8_t>(cell + 1), 0, 0, 0});
    return bytes;
  }
};

TEST_F(MapLimits, NumbersAreReadWholeAndExactly) {
  const std::string tmx = mbklevel::WriteTmx(SampleLevel(), Images);
  const std::string tmj = mbklevel::WriteTmj(SampleLevel(), Images);
  ASSERT_EQ(Refusal(true, tmx), "taken");
  ASSERT_EQ(Refusal(false, tmj), "taken");
  const level::Level sample = SampleLevel();
  // The same layer as one <tile> element per cell, the form in which a single tile number can be
  // damaged.
  std::string tiles = "<data>";
  for (int16_t cell : sample.field.cells()) tiles += "<tile gid=\"" + std::to_string(cell + 1) + "\"/>";
  tiles += "</data>";
  ASSERT_EQ(Refusal(true, TmxWithData(tiles)), "taken");
  struct Case {
    bool tmx;
    std::string text, refusal;
  };
  const std::string width = "<map> width=\"";
  const std::string range = "\" is not a whole number from 0 to 2147483647";
  // Many of these would pass a lenient conversion: "29abc", "29.9" and "0x1d" could all be read as
  // 29, and -4294967295 wraps to 1 in 32 bits, the very number it replaces. The tile edits are
  // made in the layer text alone, since gid="1" also occurs inside firstgid="1" of the whole map.
  const Case cases[] = {
      {true, Replace(tmx, "width=\"29\"", "width=\"29abc\""), width + "29abc" + range},
      {true, Replace(tmx, "width=\"29\"", "width=\"29.9\""), width + "29.9" + range},
      {true, Replace(tmx, "width=\"29\"", "width=\"0x1d\""), width + "0x1d" + range},
      {true, Replace(tmx, "width=\"29\"", "width=\" 29 \""), width + " 29 " + range},
      {true, Replace(tmx, "infinite=\"0\"", "infinite=\"2\""),
       "<map> infinite=\"2\" is not a whole number from 0 to 1"},
      {true, Replace(tmx, "<tileset firstgid=\"1\" ", "<tileset "), "<tileset> has no firstgid"},
      {true, Replace(tmx, "firstgid=\"22\"", "firstgid=\"-22\""),
       "<tileset> firstgid=\"-22\" is not a whole number from 1 to 4294967295"},
      {true, TmxWithData(Replace(tiles, "gid=\"1\"", "gid=\"abc\"")),
       "<tile> gid=\"abc\" is not a whole number from 0 to 4294967295"},
      {true, TmxWithData(Replace(tiles, "gid=\"1\"", "gid=\"\"")),
       "<tile> gid=\"\" is not a whole number from 0 to 4294967295"},
      {true, TmxWithData(Replace(tiles, "gid=\"1\"", "gid=\"-1\"")),
       "<tile> gid=\"-1\" is not a whole number from 0 to 4294967295"},
      {false, Replace(tmj, "\"firstgid\": 1,", ""), "a tileset has no \"firstgid\""},
      {false, Replace(tmj, "\"firstgid\": 1,", "\"firstgid\": -4294967295,"),
       "a tileset's \"firstgid\" is -4294967295, not a whole number from 1 to 4294967295"},
      {false, Replace(tmj, "\"firstgid\": 1,", "\"firstgid\": 1e300,"),
       "a tileset's \"firstgid\" is 1e+300, not a whole number from 1 to 4294967295"},
      {false, Replace(tmj, "\"infinite\": false", "\"infinite\": 1"), "\"infinite\" is 1, not true or false"},
      {false, Replace(tmj, "\"width\": 29", "\"width\": 29.9"),
       "\"width\" is 29.9, not a whole number from 0 to 2147483647"},
      {false, Replace(tmj, "\"height\": 17", "\"height\": -17"),
       "\"height\" is -17, not a whole number from 0 to 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    EXPECT_EQ(Refusal(c.tmx, c.text), c.refusal);
  }
}

TEST_F(MapLimits, CompressedLayerDataIsTakenOnlyWhole) {
  const std::vector<uint8_t> gids = Gids();
  const auto zlibData = [&](const std::vector<uint8_t>& bytes) {
    return TmxWithData("<data encoding=\"base64\" compression=\"zlib\">" + Base64(bytes) + "</data>");
  };
  ASSERT_EQ(Refusal(true, zlibData(Zlib(gids))), "taken");
  std::vector<uint8_t> trailing = Zlib(gids);
  // A zlib stream marks its own end, so these four bytes are left over after a complete and
  // correct layer.
  trailing.insert(trailing.end(), {1, 2, 3, 4});
  EXPECT_EQ(Refusal(true, zlibData(trailing)), "data follows the end of the compressed layer data");
  // A megabyte of zeros in a few kilobytes: refused for what it is.
  const std::vector<uint8_t> bomb = Zlib(std::vector<uint8_t>(size_t{1} << 20, 0));
  // Shows that the compressed size gives no warning; the refusal has to come while inflating, at
  // 493 x 4 = 1972 bytes.
  EXPECT_LT(bomb.size(), 2000u);
  EXPECT_EQ(Refusal(true, zlibData(bomb)), "the layer data inflates past 1972 bytes, more than a level holds");
}

TEST_F(MapLimits, NestingAndHugeValuesAreRefusedInAShortLine) {
  const std::string tmj = mbklevel::WriteTmj(SampleLevel(), Images);
  // Adding 8 to the start of a 9-character pattern lands on the '[' itself, and the end lies just
  // past the first ']', which closes the flat list of numbers. A replacement value therefore
  // brings its own brackets.
  const size_t data = tmj.find("\"data\": [") + 8;
  const size_t end = tmj.find(']', data) + 1;
  const auto withData = [&](const std::string& value) { return tmj.substr(0, data) + value + tmj.substr(end); };
  // A 200 KB file of 100,000 nested arrays.
  EXPECT_EQ(Refusal(false, withData(std::string(100000, '[') + std::string(100000, ']'))),
            "arrays and objects nest deeper than 64 levels");
  // Nesting within the limit is read, and refused by what it is.
  EXPECT_EQ(Refusal(false, withData("[" + std::string(30, '[') + std::string(30, ']') + "]")),
            "the layer data holds [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]..., not a tile number");
  // Ten megabytes in one string. The message keeps 40 characters of the value as JSON, the opening
  // quote and 39 letters.
  const std::string refusal = Refusal(false, withData("[\"" + std::string(10 << 20, 'x') + "\"]"));
  EXPECT_EQ(refusal, "the layer data holds \"" + std::string(39, 'x') + "..., not a tile number");
  EXPECT_EQ(Refusal(true, Replace(mbklevel::WriteTmx(SampleLevel(), Images), "encoding=\"csv\"",
                                  "encoding=\"" + std::string(1000, 'e') + "\"")),
            "unknown layer encoding \"" + std::string(40, 'e') + "...\"");
}

// Standard input has the limit of a map file.
TEST_F(MapLimits, StandardInputHasTheLimitOfAFile) {
  // One blank more than 16 MiB, so size is the reason given and not the lack of JSON. The format
  // is named because standard input has no extension to tell it.
  const ToolRun run = Tool({"import", "-", "--format", "tmj", "-o", At("big")}, std::string((16 << 20) + 1, ' '));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "mbklevel: standard input: more than 16 MiB, longer than any map\n");
  EXPECT_FALSE(fs::exists(work / "big.lvl"));
}

}  // namespace
}  // namespace tooltest
