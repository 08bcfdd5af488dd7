#include "mbklevel/png_file.h"

#include <ostream>

#include "level/pair.h"
#include "services/file_system.h"

namespace mbklevel {

std::span<const uint8_t> EncodePng(platform::PngEncoder& encoder, const PictureView& picture) {
  // The colours are 256 entries of 3 bytes, one after the other.
  static_assert(sizeof(Colours) == 256 * 3);
  const std::span<const uint8_t> palette(picture.colours->front().data(), 256 * 3);
  // zlib's level 3 instead of its default 6: the same pixels in about a
  // third more bytes (13 KB for a level at scale 2, against 10 KB), at less
  // than half the time, which is most of the time of a render.
  platform::PngPicture png{picture.width,
                           picture.height,
                           platform::PngColours::Palette,
                           picture.pixels,
                           palette,
                           picture.transparentZero,
                           3};
  png.scale = picture.scale;
  // And a search made for a picture of blocks: a row of a block's picture
  // is found at most 12 places back (the level looks at 32, most of them
  // other blocks' rows that start alike), a repeat of 64 bytes is taken at
  // once (32), and zlib's table of places is half its default (memory 7,
  // not 8), which zlib rewrites for every 32 KB of a scaled picture. A level
  // at scale 2 takes a fifth less time in no more bytes (12.0 KB against
  // 12.1 KB; 7-8 % fewer at scale 4, 4-5 % more at scale 1).
  png.memory = 7;
  png.search = {.good = 4, .lazy = 4, .nice = 64, .chain = 12};
  return encoder.Encode(png);
}

std::span<const uint8_t> EncodePng(platform::PngEncoder& encoder, const Picture& picture) {
  return EncodePng(encoder, ViewOf(picture));
}

platform::Status WriteFileBytes(Context& io, const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  if (path == "-") {
    io.out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    io.out.flush();
    if (!io.out) return platform::Fail(platform::Error{"standard output: cannot be written"});
    return {};
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // A picture or map can be made again: it is never found half written,
  // and not waited for on the disk.
  if (auto saved = services::SaveFile(io.files, folder, {path.filename().string(), bytes}, services::Flush::No); !saved)
    return platform::Fail(platform::Error{Shown(path) + ": " + saved.error().reason});
  return {};
}

ReadFiles::ReadFiles(Context& io, std::span<const std::filesystem::path> inputs) {
  for (const std::filesystem::path& input : inputs) {
    services::FileInfo read;
    if (io.files.PathInfo(input, read) == 0) files_.try_emplace({read.device, read.inode}, input);
  }
}

const std::filesystem::path* ReadFiles::Find(const services::FileInfo& info) const {
  const auto found = files_.find({info.device, info.inode});
  return found == files_.end() ? nullptr : &found->second;
}

platform::Status CheckOutput(Context& io, const std::filesystem::path& path,
                             std::span<const std::filesystem::path> inputs) {
  return CheckOutput(io, path, ReadFiles(io, inputs));
}

platform::Status CheckOutput(Context& io, const std::filesystem::path& path, const ReadFiles& inputs) {
  if (path == "-") return {};
  services::FileInfo output;
  if (io.files.PathInfo(path, output) != 0) return {};  // a new file, or one the write will name the trouble of
  if (output.kind == services::FileKind::Folder)
    return platform::Fail(platform::Error{Shown(path) + " is a folder, not a file"});
  if (output.kind != services::FileKind::Regular)
    return platform::Fail(
        platform::Error{Shown(path) + " is a pipe, a device or a socket, not a file: nothing is written to it"});
  if (const std::filesystem::path* input = inputs.Find(output))
    return platform::Fail(platform::Error{Shown(path) + " is " +
                                          (Shown(*input) == Shown(path) ? "" : Shown(*input) + ", ") +
                                          "one of the files read: an output never replaces an input"});
  return {};
}

std::vector<std::filesystem::path> PairFiles(Context& io, const LevelName& name) {
  const level::PairNames spelt = level::FindLevelPair(io.files, name.folder, name.base);
  return {name.folder / spelt.level, name.folder / spelt.creatures};
}

}  // namespace mbklevel
