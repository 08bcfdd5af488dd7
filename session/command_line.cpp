#include "session/command_line.h"

#include <system_error>

#include "session/options.h"

namespace session {

const char* const Synopsis = "mbkedit [--fullscreen] [--scale N] [--resume] [FOLDER]";

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  CommandLine line;
  line.Flag("--fullscreen", options.fullscreen);
  line.Number("--scale", options.scale, 1, LargestScale);
  line.Flag("--resume", options.resume);
  line.Flag("--version", options.version);
  try {
    const std::vector<std::string> folders = line.Parse(arguments).names;
    if (folders.size() > 1)
      parsed.error = "only one level folder can be given (" + Quoted(folders[1]) + " is a second one)";
    else if (!folders.empty())
      options.folder = folders[0];
  } catch (const HelpAsked&) {
    options.help = true;
  } catch (const UsageError& e) {
    parsed.error = e.what();
  }
  return parsed;
}

std::string CheckLevelFolder(services::FileSystem& files, const std::filesystem::path& folder) {
  // Built piece by piece: GCC 12 warns falsely of an overlap in "'" + name.
  std::string quoted = "'";
  quoted += folder.string();
  quoted += "'";
  const auto kind = services::KindOfPath(files, folder);
  if (!kind) return quoted + " does not exist";
  if (*kind != services::FileKind::Folder) return quoted + " is not a folder";
  return {};
}

std::string HelpText() {
  return "usage: " + std::string(Synopsis) +
         "\n"
         "A mouse-driven level editor for the MOMBAK maze-chase game.\n"
         "\n"
         "Levels are saved and listed in FOLDER (the current folder when none is given).\n"
         "\n"
         "  --fullscreen  start with the window filling the screen (F11 switches)\n"
         "  --scale N     start with the window N times 320 x 200 (1.." +
         std::to_string(LargestScale) +
         ", at most what fits the screen)\n"
         "  --resume      start with the level that was in the editor when it last ended,\n"
         "                saved or not, instead of an empty one\n"
         "  -h, --help    show this help and end\n"
         "  --version     show the version and the commit it was built from, and end\n"
         "\n"
         "The level in memory is kept in $XDG_STATE_HOME/mbkedit (~/.local/state/mbkedit)\n"
         "a few seconds after each change and whenever the editor ends.\n";
}

}  // namespace session
