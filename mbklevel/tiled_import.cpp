// A Tiled map back to a level: TMX through pugixml, TMJ through
// nlohmann::json, compressed layers through zlib; then the checks of the
// editor.
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

#include "mbklevel/cli.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

using level::CellCount;
using platform::Error;
using platform::Fail;
using platform::Result;

namespace {

// Turns the text of a Tiled map into a level in two stages. ReadTmx and ReadTmj each bring their
// own format into the same TiledMap and refuse what they cannot read; LevelFromMap then holds that
// map against the size, blocks and creatures a level may have and fills the records. Both readers
// collect the layers first and leave the choice among them to Assemble, so a layer carries the
// error in its tile data until it is chosen. Failures come back as a Result with the message for
// the user. The checks build on one another, so their order matters.
constexpr uint32_t FlipBits = 0xF0000000;  // flipped, rotated (and Tiled's hexagonal turn)
// One mebibyte, the most that is read of an external tileset file; a larger one is refused, not
// cut short.
constexpr size_t TilesetFileLimit = size_t{1} << 20;
constexpr int64_t LargestGid = 0xFFFFFFFF;
// The largest int, so a size that passes this bound can be cast to int without changing.
constexpr int64_t LargestSize = 0x7FFFFFFF;

// A value from the map as a message quotes it: at most a few dozen
// characters, so that a huge value cannot make a huge message.
constexpr size_t QuoteLimit = 40;
std::string Excerpt(std::string_view text) {
  // Forty characters stay as they are; forty-one become the first forty and three dots.
  if (text.size() <= QuoteLimit) return std::string(text);
  return std::string(text.substr(0, QuoteLimit)) + "...";
}

// How deep arrays and objects may nest in a JSON map: Tiled's own maps
// nest five deep. Deeper nesting is refused before the document is built,
// so that nothing walks it recursively.
constexpr int DepthLimit = 64;

// Receives the parser's events and keeps nothing but the depth. An event that returns false ends
// the parse, so a map nested too deep stops at the bracket that goes too far. Broken JSON ends it
// as well, but without setting TooDeep, and is left for the real parse to report.
class DepthCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool TooDeep() const { return tooDeep_; }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool Enter() {
    // Level 64 still passes and level 65 sets the flag. Returning false stops the parser there, so
    // no later call can overwrite the flag with false.
    tooDeep_ = ++depth_ > DepthLimit;
    return !tooDeep_;
  }
  bool Leave() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool tooDeep_ = false;
};

// An attribute that holds a whole number: digits alone, from low to high.
// A missing one is otherwise, or refused when there is none.
Result<int64_t> WholeAttribute(const pugi::xml_node& node, const char* name, int64_t low, int64_t high,
                               std::optional<int64_t> otherwise) {
  const pugi::xml_attribute attribute = node.attribute(name);
  const std::string where = std::string("<") + node.name() + "> ";
  // An absent attribute takes the fallback without a range check, while an empty one is present
  // and fails below as no number.
  if (!attribute) {
    if (otherwise) return *otherwise;
    return Fail(Error{where + "has no " + name});
  }
  const std::string_view text = attribute.value();
  int64_t value = 0;
  // Ten digits are enough for the largest GID, 4294967295, and ten nines still fit in 64 bits, so
  // the sum below cannot overflow. The price is that a longer text is refused even when it is just
  // zeros in front.
  bool whole = !text.empty() && text.size() <= 10;
  for (char c : text) {
    // The first character that is no digit settles the matter; the sum stops growing, and the
    // message quotes the text as it stood.
    if (c < '0' || c > '9') whole = false;
    if (whole) value = value * 10 + (c - '0');
  }
  if (!whole || value < low || value > high)
    return Fail(Error{where + name + "=\"" + Excerpt(text) + "\" is not a whole number from " + std::to_string(low) +
                      " to " + std::to_string(high)});
  return value;
}

// Decodes four characters at a time into three bytes, six bits from each character. White space is
// skipped, since Tiled sets the data on lines of its own.
Result<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
  static constexpr auto ValueOf = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  bool ended = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    // Padding marks the end and adds no bits. The number of signs is not counted, but a further
    // character of data after one is an error.
    if (c == '=') {
      ended = true;
      continue;
    }
    const int value = ValueOf(c);
    if (value < 0 || ended) return Fail(Error{"the layer data is not base64"});
    bits = bits << 6 | static_cast<uint32_t>(value);
    if (++count == 4) {
      out.insert(out.end(),
                 {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)});
      bits = 0;
      count = 0;
    }
  }
  // A single character left over holds six bits, too few for a byte, so the text was cut off.
  if (count == 1) return Fail(Error{"the layer data is not base64"});
  // Two characters left over hold 12 bits, of which the upper 8 are a byte: "AQ==" is 0 and 16, so
  // bits is 16 and the byte 1.
  if (count == 2) out.push_back(static_cast<uint8_t>(bits >> 4));
  // Three characters hold 18 bits, which make two bytes, and the lowest 2 bits are dropped.
  if (count == 3) out.insert(out.end(), {static_cast<uint8_t>(bits >> 10), static_cast<uint8_t>(bits >> 2)});
  return out;
}

// zlib or gzip, told apart by their headers; at most limit bytes out.
Result<std::vector<uint8_t>> Inflate(const std::vector<uint8_t>& in, size_t limit) {
  z_stream stream{};
  // 15 is zlib's largest window, and adding 32 makes it recognise a zlib or a gzip header by
  // itself.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return Fail(Error{"zlib cannot start"});
  // The one byte beyond the limit is there to tell a result that just fits from one that is too
  // long, without ever holding more than that.
  std::vector<uint8_t> out(limit + 1);
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // The whole input is at hand, so one call has to finish the stream; a result other than
  // Z_STREAM_END means it was damaged, cut off or too long for the buffer.
  const int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  const bool trailing = result == Z_STREAM_END && stream.avail_in != 0;
  inflateEnd(&stream);
  // This comes before the test of result, because a stream that fills the buffer usually does not
  // reach its end either and would be called damaged. For a level the limit is 4 * 493 = 1972
  // bytes, so the 1973rd byte is what trips it.
  if (out.size() > limit)
    return Fail(Error{"the layer data inflates past " + std::to_string(limit) + " bytes, more than a level holds"});
  if (result != Z_STREAM_END) return Fail(Error{"the compressed layer data is damaged"});
  if (trailing) return Fail(Error{"data follows the end of the compressed layer data"});
  return out;
}

// Base64 text to tile numbers, with the unpacking in between when a compression is named. The
// compression is checked first, so a kind that cannot be read is reported by name and not as bad
// data.
Result<std::vector<uint32_t>> GidsOfBase64(std::string_view text, const std::string& compression) {
  if (compression == "zstd")
    return Fail(
        Error{"zstd-compressed layer data is not read; save the map with CSV, base64, zlib or gzip layer data"});
  if (!compression.empty() && compression != "zlib" && compression != "gzip")
    return Fail(Error{"unknown layer compression \"" + Excerpt(compression) + "\""});
  auto bytes = DecodeBase64(text);
  if (!bytes) return Fail(bytes.error());
  if (!compression.empty()) {
    // Four bytes a cell is all a full layer needs, so this bounds what a small compressed text can
    // grow to.
    bytes = Inflate(*bytes, 4 * CellCount);
    if (!bytes) return Fail(bytes.error());
  }
  std::vector<uint32_t> gids;
  for (size_t i = 0; i + 4 <= bytes->size(); i += 4) {
    const uint8_t* b = bytes->data() + i;
    // The low byte comes first, whatever the machine's own order: 1, 0, 0, 0 is tile 1. Each byte
    // is widened before the shift, so that the top one keeps its flip bits without passing through
    // a signed int.
    gids.push_back(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  }
  if (bytes->size() % 4 != 0) return Fail(Error{"the layer data is not a whole number of tiles"});
  return gids;
}

Result<std::vector<uint32_t>> GidsOfCsv(std::string_view text) {
  std::vector<uint32_t> gids;
  uint64_t value = 0;
  bool inNumber = false;
  // The loop goes one step past the end and sees a comma there, which stores the last number
  // without a second copy of that code.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint64_t>(c - '0');
      // Tested after each digit, so value never goes far beyond 32 bits and the multiplication by
      // ten cannot overflow its 64.
      if (value > 0xFFFFFFFFu) return Fail(Error{"a tile number in the CSV layer data is too large"});
      inNumber = true;
    } else if (c == ',') {
      // Two commas in a row are an error, but nothing after the last comma is accepted: "1,2,"
      // gives two numbers, and an empty text gives none. Whether the count fits the level is for
      // LevelFromMap to say.
      if (!inNumber && i < text.size()) return Fail(Error{"the CSV layer data has an empty field"});
      if (inNumber) gids.push_back(static_cast<uint32_t>(value));
      value = 0;
      inNumber = false;
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      return Fail(Error{"the CSV layer data holds \"" + std::string(1, c) + "\""});
    }
  }
  return gids;
}

Result<std::string> ReadText(services::FileSystem& files, const std::filesystem::path& path) {
  auto read = services::ReadWholeFile(files, path, TilesetFileLimit, services::Excess::Refuse);
  if (!read) return Fail(Error{Shown(path) + ": " + read.error().reason});
  return std::string(read->begin(), read->end());
}

// The name of an external tileset, .tsx (XML) or .tsj/.json.
Result<std::string> ExternalTilesetName(services::FileSystem& files, const std::filesystem::path& path) {
  // The name is all that is needed from the file, since LevelFromMap tells blocks from creatures
  // by it. The extension decides between JSON and XML, and whatever is not .json or .tsj is read
  // as XML.
  auto text = ReadText(files, path);
  if (!text) return Fail(text.error());
  const std::string extension = path.extension().string();
  if (extension == ".json" || extension == ".tsj") {
    const nlohmann::json tileset = nlohmann::json::parse(*text, nullptr, false);
    // The order guards the last step: the [] of a const JSON object must not be asked for a key
    // that is not there.
    if (tileset.is_discarded() || !tileset.is_object() || !tileset.contains("name") || !tileset["name"].is_string())
      return Fail(Error{Shown(path) + ": not a Tiled tileset"});
    return tileset["name"].get<std::string>();
  }
  pugi::xml_document doc;
  if (!doc.load_string(text->c_str()) || !doc.child("tileset"))
    return Fail(Error{Shown(path) + ": not a Tiled tileset"});
  // A tileset without a name comes back as an empty text, which matches neither "blocks" nor
  // "creatures", so tiles from it are refused later.
  return std::string(doc.child("tileset").attribute("name").as_string());
}

// Which of several layers of one kind is the level's: the one of that
// name, or the only one.
template <typename Layer>
Result<const Layer*> ChooseLayer(const std::vector<Layer>& layers, const std::string& name, const char* kind) {
  // The name comes first, and of two layers with the same name the earlier one wins. A single
  // layer is taken whatever it is called. The pointer leads into the given vector, so it is good
  // for as long as that vector stays unchanged.
  for (const Layer& layer : layers)
    if (layer.name == name) return &layer;
  if (layers.size() == 1) return &layers.front();
  // No layer at all is a null pointer and not a failure, because the caller decides whether the
  // kind is required.
  if (layers.empty()) return static_cast<const Layer*>(nullptr);
  return Fail(Error{std::string("the map has several ") + kind + " and none named \"" + Excerpt(name) + "\""});
}

// The tile numbers are kept as a Result, so a map may hold another layer in an encoding that
// cannot be read, as long as that is not the one chosen.
struct TileLayer {
  std::string name;
  int width = 0, height = 0;
  Result<std::vector<uint32_t>> gids = std::vector<uint32_t>{};
};
struct ObjectLayer {
  std::string name;
  std::vector<TiledObject> objects;
};

// The last step of both readers: picks the layers and moves their contents into the map. A tile
// layer has to be there; without an object group the creatures stay empty, and LevelFromMap
// refuses the map for lack of MOMBAK.
Result<TiledMap> Assemble(TiledMap map, const std::vector<TileLayer>& tileLayers,
                          const std::vector<ObjectLayer>& groups) {
  auto tiles = ChooseLayer(tileLayers, "blocks", "tile layers");
  if (!tiles) return Fail(tiles.error());
  if (*tiles == nullptr) return Fail(Error{"the map has no tile layer"});
  // The error stored while the layer was read comes out here, once it is certain that this layer
  // counts.
  if (!(*tiles)->gids) return Fail((*tiles)->gids.error());
  map.blocks = *(*tiles)->gids;
  map.blocksWidth = (*tiles)->width;
  map.blocksHeight = (*tiles)->height;
  auto objects = ChooseLayer(groups, "creatures", "object groups");
  if (!objects) return Fail(objects.error());
  if (*objects != nullptr) map.creatures = (*objects)->objects;
  return map;
}

}  // namespace

// Reads the XML form. The folder is the one that the paths of external tilesets start from.
Result<TiledMap> ReadTmx(const std::string& text, const std::filesystem::path& folder, services::FileSystem& files) {
  pugi::xml_document doc;
  if (pugi::xml_parse_result parsed = doc.load_string(text.c_str()); !parsed)
    return Fail(Error{std::string("not XML: ") + parsed.description() + " at offset " + std::to_string(parsed.offset)});
  const pugi::xml_node root = doc.child("map");
  if (!root) return Fail(Error{"not a Tiled map (no <map>)"});
  TiledMap map;
  map.orientation = root.attribute("orientation").as_string();
  // Every number whole, as it is written: "29abc", "29.9", "0x1d" and " 29 "
  // are no 29. A missing size is 0, which the checks refuse by name.
  int* const sizes[] = {&map.width, &map.height, &map.tileWidth, &map.tileHeight};
  const char* const sizeNames[] = {"width", "height", "tilewidth", "tileheight"};
  for (int i = 0; i < 4; ++i) {
    auto value = WholeAttribute(root, sizeNames[i], 0, LargestSize, 0);
    if (!value) return Fail(value.error());
    *sizes[i] = static_cast<int>(*value);
  }
  auto infinite = WholeAttribute(root, "infinite", 0, 1, 0);
  if (!infinite) return Fail(infinite.error());
  map.infinite = *infinite != 0;

  std::vector<TileLayer> tileLayers;
  std::vector<ObjectLayer> groups;
  // These are the direct children of the map alone, so a layer inside a Tiled group is not seen,
  // and neither are other kinds of layers.
  for (pugi::xml_node node : root.children()) {
    const std::string kind = node.name();
    if (kind == "tileset") {
      // Without its first GID every tile number would be read in another
      // tileset's place.
      auto firstGid = WholeAttribute(node, "firstgid", 1, LargestGid, std::nullopt);
      if (!firstGid) return Fail(firstGid.error());
      TiledTileset tileset{static_cast<uint32_t>(*firstGid), node.attribute("name").as_string()};
      // A source means the tileset lies in its own file, and the name in there replaces whatever
      // the map says. A file that cannot be read refuses the map, since its tiles could not be
      // told apart.
      if (const char* source = node.attribute("source").as_string(); *source != '\0') {
        auto name = ExternalTilesetName(files, folder / source);
        if (!name) return Fail(name.error());
        tileset.name = *name;
      }
      map.tilesets.push_back(tileset);
    } else if (kind == "layer") {
      auto width = WholeAttribute(node, "width", 0, LargestSize, 0);
      if (!width) return Fail(width.error());
      auto height = WholeAttribute(node, "height", 0, LargestSize, 0);
      if (!height) return Fail(height.error());
      TileLayer layer{node.attribute("name").as_string(), static_cast<int>(*width), static_cast<int>(*height)};
      // Without a data element this is pugixml's null node, which reads as no encoding and no
      // tiles; the empty layer then fails the size check in LevelFromMap.
      const pugi::xml_node data = node.child("data");
      const std::string encoding = data.attribute("encoding").as_string();
      if (encoding == "csv") {
        layer.gids = GidsOfCsv(data.child_value());
      } else if (encoding == "base64") {
        layer.gids = GidsOfBase64(data.child_value(), data.attribute("compression").as_string());
      } else if (encoding.empty()) {
        // A <tile/> without a gid is an empty cell, as Tiled writes it.
        std::vector<uint32_t> gids;
        for (pugi::xml_node tile : data.children("tile")) {
          auto gid = WholeAttribute(tile, "gid", 0, LargestGid, 0);
          if (!gid) {
            layer.gids = Fail(gid.error());
            break;
          }
          gids.push_back(static_cast<uint32_t>(*gid));
        }
        // Tested first, so the error of a bad tile is not overwritten by the numbers read before
        // it.
        if (layer.gids) layer.gids = gids;
      } else {
        layer.gids = Fail(Error{"unknown layer encoding \"" + Excerpt(encoding) + "\""});
      }
      tileLayers.push_back(std::move(layer));
    } else if (kind == "objectgroup") {
      ObjectLayer group{node.attribute("name").as_string(), {}};
      // The inner node hides the outer one in the body, but the range is evaluated before it comes
      // into scope, so these are the objects of the group.
      for (pugi::xml_node node : node.children("object")) {
        TiledObject object;
        object.id = node.attribute("id").as_int();
        // The gid stays unset when there is no attribute, which is how a drawn shape or a point is
        // later recognised as no creature.
        if (pugi::xml_attribute gid = node.attribute("gid")) object.gid = gid.as_uint();
        object.x = node.attribute("x").as_double();
        object.y = node.attribute("y").as_double();
        // A missing size falls back to the tile size of the map, which is why the map's own
        // attributes are read before its children.
        object.width = node.attribute("width").as_double(map.tileWidth);
        object.height = node.attribute("height").as_double(map.tileHeight);
        object.rotation = node.attribute("rotation").as_double();
        group.objects.push_back(object);
      }
      groups.push_back(std::move(group));
    }
  }
  return Assemble(std::move(map), tileLayers, groups);
}

Result<TiledMap> ReadTmj(const std::string& text, const std::filesystem::path& folder, services::FileSystem& files) {
  using nlohmann::json;
  // The text is parsed twice: first for the depth alone, without building anything, and then in
  // full once that has passed.
  DepthCheck depth;
  json::sax_parse(text, &depth);
  if (depth.TooDeep())
    return Fail(Error{"arrays and objects nest deeper than " + std::to_string(DepthLimit) + " levels"});
  // With exceptions turned off, broken text gives a discarded value, which has to be tested before
  // it is used.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) return Fail(Error{"not JSON"});
  // value() would throw on a "type" that is not a string.
  const auto type = root.is_object() ? root.find("type") : root.end();
  if (type == root.end() || !type->is_string() || type->get<std::string>() != "map")
    return Fail(Error{"not a Tiled map (no \"type\": \"map\")"});
  // A field of the wrong kind reads as missing, and the checks name it.
  const auto number = [](const json& object, const char* key, double otherwise = 0) {
    auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : otherwise;
  };
  // A whole number in int's range; any other number reads as -1, which no
  // size or id may be, so the checks refuse it instead of a cast wrapping it.
  const auto whole = [&number](const json& object, const char* key) {
    // A missing field counts as 0 and not as -1. Infinity and fractions are sorted out before the
    // cast, which is undefined for a value outside the range of int.
    const double value = number(object, key);
    if (!std::isfinite(value) || value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0) return -1;
    return static_cast<int>(value);
  };
  const auto string = [](const json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  TiledMap map;
  map.orientation = string(root, "orientation");
  // A size is a whole number as it is written: 29.9 or 1e300 is no size.
  // A missing one is 0, which the checks refuse by name.
  const auto size = [](const json& object, const char* key) -> Result<int> {
    const auto found = object.find(key);
    if (found == object.end()) return 0;
    // A number written as 29.0 is a fraction to the parser and is refused. One beyond the range of
    // int64_t turns negative in the conversion, so the test for less than 0 catches it as well.
    if (!found->is_number_integer() || found->get<int64_t>() < 0 || found->get<int64_t>() > LargestSize)
      return Fail(Error{std::string("\"") + key + "\" is " + Excerpt(found->dump()) +
                        ", not a whole number from 0 to " + std::to_string(LargestSize)});
    return static_cast<int>(found->get<int64_t>());
  };
  int* const sizes[] = {&map.width, &map.height, &map.tileWidth, &map.tileHeight};
  const char* const sizeNames[] = {"width", "height", "tilewidth", "tileheight"};
  for (int i = 0; i < 4; ++i) {
    auto value = size(root, sizeNames[i]);
    if (!value) return Fail(value.error());
    *sizes[i] = *value;
  }
  // A missing field leaves the map's default, but one that is there has to be a boolean; 0 or 1,
  // as the XML has it, is refused.
  if (const auto infinite = root.find("infinite"); infinite != root.end()) {
    if (!infinite->is_boolean())
      return Fail(Error{"\"infinite\" is " + Excerpt(infinite->dump()) + ", not true or false"});
    map.infinite = infinite->get<bool>();
  }

  if (root.contains("tilesets") && root["tilesets"].is_array()) {
    for (const json& entry : root["tilesets"]) {
      if (!entry.is_object()) continue;
      // Without its first GID, or with one no tile number has, every tile
      // would be read in another tileset's place.
      const auto firstGid = entry.find("firstgid");
      if (firstGid == entry.end()) return Fail(Error{"a tileset has no \"firstgid\""});
      // The parser stores whole numbers from 0 up as unsigned, so this one test turns away
      // negative numbers, fractions and texts before get is called.
      if (!firstGid->is_number_unsigned() || firstGid->get<uint64_t>() < 1 ||
          firstGid->get<uint64_t>() > static_cast<uint64_t>(LargestGid))
        return Fail(Error{"a tileset's \"firstgid\" is " + Excerpt(firstGid->dump()) +
                          ", not a whole number from 1 to " + std::to_string(LargestGid)});
      TiledTileset tileset{static_cast<uint32_t>(firstGid->get<uint64_t>()), string(entry, "name")};
      if (const std::string source = string(entry, "source"); !source.empty()) {
        auto name = ExternalTilesetName(files, folder / source);
        if (!name) return Fail(name.error());
        tileset.name = *name;
      }
      map.tilesets.push_back(tileset);
    }
  }
  std::vector<TileLayer> tileLayers;
  std::vector<ObjectLayer> groups;
  if (root.contains("layers") && root["layers"].is_array()) {
    for (const json& node : root["layers"]) {
      if (!node.is_object()) continue;
      const std::string kind = string(node, "type");
      if (kind == "tilelayer") {
        auto width = size(node, "width");
        if (!width) return Fail(width.error());
        auto height = size(node, "height");
        if (!height) return Fail(height.error());
        TileLayer layer{string(node, "name"), *width, *height};
        const auto data = node.find("data");
        // A layer without data counts as empty and is refused by its size if it is the one chosen.
        if (data == node.end()) {
          layer.gids = std::vector<uint32_t>{};
        } else if (data->is_array()) {
          std::vector<uint32_t> gids;
          for (const json& gid : *data) {
            // The test includes the flip bits, so a flipped tile passes here and gets its own
            // message in LevelFromMap.
            if (!gid.is_number_unsigned() || gid.get<uint64_t>() > 0xFFFFFFFFu) {
              layer.gids = Fail(Error{"the layer data holds " + Excerpt(gid.dump()) + ", not a tile number"});
              break;
            }
            gids.push_back(gid.get<uint32_t>());
          }
          // Kept from running after a bad entry, whose error would otherwise give way to a
          // shortened list.
          if (layer.gids) layer.gids = gids;
        } else if (data->is_string() && string(node, "encoding") == "base64") {
          layer.gids = GidsOfBase64(data->get<std::string>(), string(node, "compression"));
        } else {
          layer.gids = Fail(Error{"unknown layer encoding \"" + Excerpt(string(node, "encoding")) + "\""});
        }
        tileLayers.push_back(std::move(layer));
      } else if (kind == "objectgroup") {
        ObjectLayer group{string(node, "name"), {}};
        if (node.contains("objects") && node["objects"].is_array()) {
          for (const json& entry : node["objects"]) {
            if (!entry.is_object()) continue;
            TiledObject object;
            object.id = whole(entry, "id");
            // A gid of the wrong kind or size is left unset, so the object is later refused as one
            // without a tile.
            if (entry.contains("gid") && entry["gid"].is_number_unsigned() &&
                entry["gid"].get<uint64_t>() <= 0xFFFFFFFFu)
              object.gid = entry["gid"].get<uint32_t>();
            object.x = number(entry, "x");
            object.y = number(entry, "y");
            object.width = number(entry, "width", map.tileWidth);
            object.height = number(entry, "height", map.tileHeight);
            object.rotation = number(entry, "rotation");
            group.objects.push_back(object);
          }
        }
        groups.push_back(std::move(group));
      }
    }
  }
  return Assemble(std::move(map), tileLayers, groups);
}

namespace {

// The tileset a GID falls in: the one with the highest first GID not above it.
const TiledTileset* TilesetOf(const std::vector<TiledTileset>& tilesets, uint32_t gid) {
  // The list need not be sorted. With first GIDs 1 and 22, tile 25 belongs to the second and is
  // its tile 3. A number below them all finds nothing, and the callers check for null.
  const TiledTileset* found = nullptr;
  for (const TiledTileset& tileset : tilesets)
    if (tileset.firstGid <= gid && (found == nullptr || tileset.firstGid > found->firstGid)) found = &tileset;
  return found;
}

// A place named both ways: as Tiled shows it (the tile's x and y from 0 in
// the status bar, an object's x and y in pixels) and as the game counts
// cells (columns 2..30, rows 2..18).
std::string CellWords(int column, int row) {
  return "column " + std::to_string(column) + ", row " + std::to_string(row);
}

std::string Where(int index) {
  // Cells run along the rows, 29 to each: index 30 is x 1, y 1 for Tiled and column 3, row 3 for
  // the game.
  const int x = index % level::Columns, y = index / level::Columns;
  return "x " + std::to_string(x) + ", y " + std::to_string(y) + " (" +
         CellWords(level::FirstColumn + x, level::FirstRow + y) + ")";
}

// A coordinate as Tiled writes it: 60, 68.75, never 68.750000.
std::string Number(double value) {
  char text[32];
  // Without a precision to_chars gives the shortest text that reads back as the same value, which
  // 32 characters hold with room to spare. It adds no final zero, so the length comes from ptr.
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string PixelWords(const TiledObject& object) { return "x " + Number(object.x) + ", y " + Number(object.y); }

// Infinity and NaN are ruled out first, so that they cannot reach the remainder.
bool OnGrid(double value) { return std::isfinite(value) && value == std::floor(value) && std::fmod(value, 10.0) == 0; }

// The cell that holds an object's centre: an object's x is its left edge,
// and its y the bottom edge of a tile object, the top of any other. Far off
// the field the cell is no cell.
struct ObjectCell {
  int column = 0, row = 0;
  // While this is false, column and row mean nothing and must not be shown or used.
  bool known = false;
};
ObjectCell CellOf(const TiledObject& object) {
  // The centre decides, so an object moved a little still falls in the cell it mostly covers. A
  // tile object at x 68.75, y 40 has its centre at 73.75, 35, which is column 9, row 5.
  const double x = object.x + object.width / 2, y = object.y + (object.gid ? -1 : 1) * object.height / 2;
  // The bound keeps the casts below within int, since converting a larger double is undefined.
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) >= 1e6 || std::abs(y) >= 1e6) return {};
  // Rounding goes down and not towards zero: a centre at x -3 is column 1, outside the field,
  // where cutting off the fraction would make it column 2.
  return {static_cast<int>(std::floor(x / 10)) + level::FirstColumn, static_cast<int>(std::floor(y / 10)) + 2, true};
}

std::string ObjectWhere(const TiledObject& object) {
  const ObjectCell cell = CellOf(object);
  return "at " + PixelWords(object) + (cell.known ? " (" + CellWords(cell.column, cell.row) + ")" : "");
}

}  // namespace

// Checks the map as a whole, then its tiles, then its objects, and gives up at the first thing
// wrong. Strict placement refuses what the other mode puts right and records in the notes:
// creatures off the grid and MOMBAK not at the front.
Result<MapLevel> LevelFromMap(const TiledMap& map, Placement placement) {
  using namespace level;
  if (map.orientation != "orthogonal")
    return Fail(Error{"the map is " + (map.orientation.empty() ? std::string("of no orientation") : map.orientation) +
                      ", must be orthogonal"});
  if (map.infinite) return Fail(Error{"the map is infinite, must be a fixed 29 x 17 tiles"});
  if (map.width != Columns || map.height != Rows)
    return Fail(Error{"the map is " + std::to_string(map.width) + " x " + std::to_string(map.height) +
                      " tiles, must be 29 x 17"});
  if (map.tileWidth != 10 || map.tileHeight != 10)
    return Fail(Error{"the tiles are " + std::to_string(map.tileWidth) + " x " + std::to_string(map.tileHeight) +
                      " pixels, must be 10 x 10"});
  // The count is tested along with the sizes, because the data can disagree with them, and the
  // loop below reads exactly 493 entries.
  if (map.blocksWidth != Columns || map.blocksHeight != Rows || map.blocks.size() != static_cast<size_t>(CellCount))
    return Fail(Error{"the tile layer is " + std::to_string(map.blocksWidth) + " x " +
                      std::to_string(map.blocksHeight) + " with " + std::to_string(map.blocks.size()) +
                      " tiles, must be 29 x 17 with 493"});

  MapLevel result;
  Level& level = result.level;
  for (int i = 0; i < CellCount; ++i) {
    const uint32_t gid = map.blocks[i];
    // Tiled keeps flips in the top bits of the number, so they are tested before the lookup, where
    // they would look like a huge GID from the last tileset.
    if ((gid & FlipBits) != 0) return Fail(Error{"the tile at " + Where(i) + " is flipped or rotated"});
    if (gid == 0) continue;  // Tiled's eraser: an empty cell
    const TiledTileset* tileset = TilesetOf(map.tilesets, gid);
    // The subtraction cannot wrap, as TilesetOf returns a tileset that starts at or below the gid.
    const uint32_t local = tileset == nullptr ? 0 : gid - tileset->firstGid;
    // The name is what counts, not the place in the list, so a map may have its tilesets in
    // another order or with other first GIDs. The bound on local also catches a number past the
    // end of the strip.
    if (tileset == nullptr || tileset->name != "blocks" || local >= static_cast<uint32_t>(BlockCount))
      return Fail(Error{"the tile (GID " + std::to_string(gid) + ") at " + Where(i) + " is not one of the 21 blocks"});
    level.field.cells()[i] = static_cast<int16_t>(local);
  }

  if (map.creatures.size() > static_cast<size_t>(MaxCreatures))
    return Fail(Error{"the map has " + std::to_string(map.creatures.size()) + " creatures, at most 15 may be placed"});
  // The creatures in the map's order; MOMBAK, wherever he is, goes first,
  // since the game looks for him in the first record and the order of the
  // others means nothing to it.
  std::vector<CreatureRecord> records;
  std::optional<size_t> mombakAt;
  const TiledObject* mombakObject = nullptr;
  for (size_t k = 0; k < map.creatures.size(); ++k) {
    const TiledObject& object = map.creatures[k];
    const std::string named = "object " + std::to_string(object.id);
    if (!object.gid) return Fail(Error{named + " " + ObjectWhere(object) + " has no tile, so it is no creature"});
    if ((*object.gid & FlipBits) != 0) return Fail(Error{named + " " + ObjectWhere(object) + " is flipped or rotated"});
    const TiledTileset* tileset = TilesetOf(map.tilesets, *object.gid);
    const uint32_t local = tileset == nullptr ? 0 : *object.gid - tileset->firstGid;
    if (tileset == nullptr || tileset->name != "creatures" || local >= static_cast<uint32_t>(CreatureTypes))
      return Fail(Error{named + " (GID " + std::to_string(*object.gid) + ") " + ObjectWhere(object) +
                        " is not one of the 7 creatures"});
    // The size has to be exact before the cell is trusted, since CellOf derives the centre from
    // it.
    if (object.width != 10 || object.height != 10)
      return Fail(Error{named + " " + ObjectWhere(object) + " is " + Number(object.width) + " x " +
                        Number(object.height) + " pixels, must be 10 x 10 like every creature"});
    if (object.rotation != 0)
      return Fail(Error{named + " " + ObjectWhere(object) + " is turned " + Number(object.rotation) +
                        " degrees, must not be turned"});
    // The counterpart of the writers, which subtract 1: the first tile of the strip is type 1.
    const auto type = static_cast<int16_t>(local + 1);
    const ObjectCell cell = CellOf(object);
    if (!cell.known || !InGrid(cell.column, cell.row))
      return Fail(Error{named + " lies outside the field, " + ObjectWhere(object) +
                        "; the field is columns 2..30, rows 2..18"});
    // The cell is already settled by the centre, so moving a creature means just recording that
    // cell. At x 64 the centre is 69 and the creature goes to column 8, whose left edge is at 60.
    if (!OnGrid(object.x) || !OnGrid(object.y)) {
      if (placement == Placement::Strict)
        return Fail(Error{named + " is off the 10-pixel grid, " + ObjectWhere(object) +
                          ", where its centre lies; without --strict it is moved to that cell"});
      result.notes.push_back("moved " + std::string(CreatureName(type)) + " from " + PixelWords(object) + " to " +
                             CellWords(cell.column, cell.row));
    }
    if (type == Mombak) {
      // A second MOMBAK is refused in either mode, because moving one to the front would not
      // settle which is meant.
      if (mombakObject != nullptr)
        return Fail(Error{named + " " + ObjectWhere(object) + " is a second MOMBAK; the first is object " +
                          std::to_string(mombakObject->id) + " " + ObjectWhere(*mombakObject)});
      if (k > 0 && placement == Placement::Strict)
        return Fail(Error{named + " " + ObjectWhere(object) + " is MOMBAK, who must be the first creature"});
      mombakObject = &object;
      // The place among the records equals k, since each earlier object has either added a record
      // or ended the function.
      mombakAt = records.size();
    }
    records.push_back({true, type, static_cast<int16_t>(cell.column), static_cast<int16_t>(cell.row)});
  }
  if (mombakObject == nullptr)
    return Fail(Error{"no MOMBAK: the first creature must be MOMBAK, and a level needs one"});
  if (*mombakAt > 0) {
    // Rotating by one brings MOMBAK to the front and keeps the others in order: A, B, MOMBAK, C
    // becomes MOMBAK, A, B, C. A plain swap would change the place of A.
    std::rotate(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(*mombakAt),
                records.begin() + static_cast<std::ptrdiff_t>(*mombakAt) + 1);
    // Places are counted from 1 for the reader, so index 2 is reported as place 3.
    result.notes.push_back("moved MOMBAK " + ObjectWhere(*mombakObject) + " from place " +
                           std::to_string(*mombakAt + 1) +
                           " of the object list to the first, where the game looks for him");
  }
  // The level numbers its records from 1, so MOMBAK at index 0 lands in record 1, where the game
  // expects him.
  for (size_t k = 0; k < records.size(); ++k) level.creatures.Record(static_cast<int>(k) + 1) = records[k];
  level.creatures.count = static_cast<int16_t>(records.size());
  return result;
}

}  // namespace mbklevel
