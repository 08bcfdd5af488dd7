// mbklevel tiled-extension: where the Tiled extension that opens and saves
// levels in Tiled is, and putting it where Tiled looks for extensions,
// with the tilesets it builds its maps from.
#include <cstdlib>
#include <ostream>

#include "mbklevel/commands.h"
#include "mbklevel/painter.h"
#include "mbklevel/png_file.h"
#include "mbklevel/tiled_map.h"

namespace mbklevel {

namespace {

// Finds the extension script in the program's data folders and either prints its path or, with
// --install, copies it to a folder together with freshly painted tilesets. The steps of an
// installation run in order and stop at the first failure with a message and Failed, and files
// already written stay where they are. The script is looked up before anything is created, so a
// program without it changes nothing on disk.
constexpr const char* ExtensionFile = "mbk-format.js";

// Where a user's Tiled looks for extensions (it loads those in folders
// below it too), as Qt finds the user's configuration folder.
std::optional<std::filesystem::path> TiledExtensionsFolder() {
  // The variable counts only as an absolute path; an empty or relative one is passed over and HOME
  // is tried next.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
    return std::filesystem::path(config) / "tiled" / "extensions";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return std::filesystem::path(home) / ".config" / "tiled" / "extensions";
  return std::nullopt;
}

}  // namespace

// Writes a picture and a .tsx for each tileset and returns the first failure, so an error can
// leave part of the four files behind.
platform::Status WriteSharedTilesets(Context& io, const std::filesystem::path& folder) {
  auto strips = LevelPainter::PaintTilesets(io.files, io.dataFolders);
  if (!strips) return platform::Fail(platform::Error{strips.error().message});
  platform::PngEncoder encoder;
  for (const auto& [kind, stem, strip] : {std::tuple{TilesetKind::Blocks, "mombak-blocks", &strips->blocks},
                                          std::tuple{TilesetKind::Creatures, "mombak-creatures", &strips->creatures}}) {
    // The bare file name is enough as the image source, because picture and .tsx land in the same
    // folder.
    const std::string picture = std::string(stem) + ".png";
    const std::string tsx = WriteTsx(kind, picture);
    if (auto written = WriteFileBytes(io, folder / picture, EncodePng(encoder, *strip)); !written) return written;
    if (auto written =
            WriteFileBytes(io, folder / (std::string(stem) + ".tsx"), std::vector<uint8_t>(tsx.begin(), tsx.end()));
        !written)
      return written;
  }
  return {};
}

int RunTiledExtension(std::span<const std::string> args, Context& io) {
  bool install = false;
  std::optional<std::string> to;
  session::CommandLine line;
  line.Flag("--install", install);
  line.Text("--to", to);
  const auto parsed = line.Parse(args);
  if (!parsed.names.empty()) throw UsageError("tiled-extension takes no names");
  if (to && !install) throw UsageError("--to names where --install puts the extension");

  // The extension as installed with the program: tiled/ in its data folder.
  std::optional<std::filesystem::path> source;
  // The first data folder that has the script wins, so the order of dataFolders is the order of
  // preference.
  for (const std::filesystem::path& folder : io.dataFolders) {
    services::FileInfo info;
    if (io.files.PathInfo(folder / "tiled" / ExtensionFile, info) == 0) {
      source = folder / "tiled";
      break;
    }
  }
  if (!source) {
    io.err << "mbklevel: the Tiled extension tiled/" << ExtensionFile << " is in no data folder of the program\n";
    return Failed;
  }
  if (!install) {
    io.out << Shown(*source / ExtensionFile) << "\n";
    return Success;
  }

  // A folder given with --to is used as it is; "mbkedit" is added just to the folder found for the
  // user.
  std::optional<std::filesystem::path> target = to;
  if (!target) {
    if (auto extensions = TiledExtensionsFolder()) target = *extensions / "mbkedit";
  }
  if (!target) {
    io.err << "mbklevel: neither XDG_CONFIG_HOME nor HOME tells where Tiled's extensions are; give --to FOLDER\n";
    return Failed;
  }
  // Reading comes before making the folder, so a script that cannot be read leaves no empty folder
  // behind.
  auto script = services::ReadWholeFile(io.files, *source / ExtensionFile, ReadLimit, services::Excess::Refuse);
  if (!script) {
    io.err << "mbklevel: " << Shown(*source / ExtensionFile) << ": " << script.error().reason << "\n";
    return Failed;
  }
  if (auto made = services::MakeFolder(io.files, *target, 0777, services::Parents::Make); !made) {
    io.err << "mbklevel: " << made.error().file << ": " << made.error().reason << "\n";
    return Failed;
  }
  if (auto written = WriteFileBytes(io, *target / ExtensionFile, *script); !written) {
    io.err << "mbklevel: " << written.error().message << "\n";
    return Failed;
  }
  if (auto written = WriteSharedTilesets(io, *target); !written) {
    io.err << "mbklevel: " << written.error().message << "\n";
    return Failed;
  }
  io.out << "installed in " << Shown(*target) << "; Tiled opens and saves .lvl levels from its next start\n";
  return Success;
}

}  // namespace mbklevel
