// mbklevel link: the address of a level as the page's "Copy a link to this
// level" makes it (level/link.h), raw-deflated by zlib as the browser's
// CompressionStream does; and the reading of such a link for import.
#include "level/link.h"

#include <zlib.h>

#include <ostream>

#include "level/format.h"
#include "mbklevel/commands.h"

namespace mbklevel {

namespace {

std::vector<uint8_t> Deflated(std::span<const uint8_t> bytes) {
  z_stream stream{};
  // Raw deflate (no zlib header): window bits negative.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// At most limit bytes out: more is no level's, whatever the rest holds.
platform::Result<std::vector<uint8_t>, std::string> Inflated(std::span<const uint8_t> bytes, size_t limit) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) return platform::Fail(std::string("zlib could not start"));
  std::vector<uint8_t> out(limit + 1);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const size_t made = stream.total_out;
  inflateEnd(&stream);
  if (made > limit) return platform::Fail(std::string("the link holds more than any level"));
  if (result != Z_STREAM_END) return platform::Fail(std::string("the link is damaged (it is not raw deflate)"));
  out.resize(made);
  return out;
}

}  // namespace

platform::Result<level::Level> LevelOfLink(const std::string& link) {
  using platform::Error;
  using platform::Fail;
  const auto compressed = level::CompressedOfLink(link);
  if (!compressed) return Fail(Error{compressed.error()});
  const auto contents = Inflated(*compressed, level::LargestLinkContents);
  if (!contents) return Fail(Error{contents.error()});
  const auto pair = level::DecodeLinkContents(*contents);
  if (!pair) return Fail(Error{pair.error()});
  level::Level level;
  level.field = *level::DecodeLevel(pair->level);
  level::SetCreatures(level.creatures, *level::DecodeCreatures(pair->creatures));
  return level;
}

bool IsLevelLink(const std::string& argument) {
  return argument.find('#') != std::string::npos || argument.rfind(std::string(level::LinkKey), 0) == 0;
}

int RunLink(std::span<const std::string> args, Context& io) {
  std::optional<std::string> base;
  session::CommandLine line;
  line.Text("--base", base);
  const auto parsed = line.Parse(args);
  if (parsed.names.size() != 1) throw UsageError("link takes one level");
  const LevelName name = NameLevel(parsed.names[0]);
  const auto pair = ReadPair(io.files, name);
  if (!pair) {
    io.err << "mbklevel: " << pair.error().message << "\n";
    return Failed;
  }
  const std::vector<uint8_t> contents = level::EncodeLinkContents(pair->level, pair->creatures);
  // A link gives back its files byte for byte: files the editor would not
  // write so are refused here, not by whoever opens the link.
  if (const auto checked = level::DecodeLinkContents(contents); !checked) {
    io.err << "mbklevel: " << Shown(name.LevelFile()) << ": no link: " << checked.error() << "\n";
    return Failed;
  }
  const std::string fragment = level::LinkFragment(Deflated(contents));
  io.out << (base ? base->substr(0, base->find('#')) : "") << "#" << fragment << "\n";
  return Success;
}

}  // namespace mbklevel
