// The level tool's outputs: pictures as PNG, through the programs' one PNG
// encoder, deflate-compressed as a paint program writes them (at zlib's
// level 3), and any output written safely or to standard output. The
// screen is 256 palette colours, so the PNG is too: a reader sees exactly
// the colours of the palette, in a third of the bytes of RGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "mbklevel/cli.h"
#include "mbklevel/painter.h"
#include "platform/png/png.h"
#include "platform/result.h"

namespace mbklevel {

// The bytes of a PNG of the picture: 8-bit palette indices with the
// picture's 256 colours, index 0 transparent when the picture says so.
// A command keeps one encoder for all its pictures; the bytes hold until
// its next picture.
std::span<const uint8_t> EncodePng(platform::PngEncoder& encoder, const PictureView& picture);
std::span<const uint8_t> EncodePng(platform::PngEncoder& encoder, const Picture& picture);

// Writes bytes to path through the file layer's safe write of one file (a
// hidden temporary renamed over the name when whole), or to the context's
// standard output when path is "-"; the error names the file and the
// reason.
platform::Status WriteFileBytes(Context& io, const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Whether an output may be written, asked of every output before the first
// is written: not a folder, a pipe or a device (a rename would put a file
// in a pipe's place, and a reader of the pipe would wait for ever), and
// none of the files the command reads (links followed: "render story -o
// story.lvl" would turn the level into a picture). The error names the
// output and what it is.
platform::Status CheckOutput(Context& io, const std::filesystem::path& path,
                             std::span<const std::filesystem::path> inputs);

// The files a command reads, each looked up once, by device and inode
// (links followed): a batch checks each of its outputs against them all,
// and a thousand levels would otherwise look up two thousand files for
// every picture.
class ReadFiles {
 public:
  ReadFiles(Context& io, std::span<const std::filesystem::path> inputs);
  // The first of the files read that is the file of info, or none.
  const std::filesystem::path* Find(const services::FileInfo& info) const;

 private:
  std::map<std::pair<uint64_t, uint64_t>, std::filesystem::path> files_;
};
platform::Status CheckOutput(Context& io, const std::filesystem::path& path, const ReadFiles& inputs);
// The files a level's pair is read from, as the folder spells them.
std::vector<std::filesystem::path> PairFiles(Context& io, const LevelName& name);

}  // namespace mbklevel
