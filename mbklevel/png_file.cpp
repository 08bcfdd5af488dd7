#include "mbklevel/png_file.h"

#include <ostream>

#include "platform/png/png.h"
#include "services/file_system.h"

namespace mbklevel {

std::vector<uint8_t> EncodePng(const Picture& picture) {
  std::vector<uint8_t> palette;
  palette.reserve(256 * 3);
  for (const auto& colour : picture.colours) palette.insert(palette.end(), colour.begin(), colour.end());
  // zlib's level 3 instead of its default 6: the same pixels in about a
  // third more bytes (13 KB for a level at scale 2, against 10 KB), at less
  // than half the time, which is most of the time of a render.
  return platform::EncodePng({picture.width, picture.height, platform::PngColours::Palette, picture.pixels, palette,
                              picture.transparentZero, 3});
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

}  // namespace mbklevel
