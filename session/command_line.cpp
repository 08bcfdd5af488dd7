#include "session/command_line.h"

#include <charconv>
#include <system_error>

namespace session {

const char* const UsageLine = "usage: mbkedit [--fullscreen] [--scale N] [--resume] [FOLDER]";

namespace {

bool ParseScale(const std::string& text, int& scale) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < 1 || value > LargestScale) return false;
  scale = value;
  return true;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  bool folderGiven = false;
  bool optionsEnded = false;
  const auto refuse = [&](const std::string& line) {
    parsed.error = line;
    return parsed;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (folderGiven) return refuse("only one level folder can be given ('" + argument + "' is a second one)");
      options.folder = argument;
      folderGiven = true;
      continue;
    }
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool hasValue = equals != std::string::npos;
    if (name == "--") {
      if (hasValue) return refuse("unknown option '" + argument + "'");
      optionsEnded = true;
    } else if (name == "--scale") {
      std::string value;
      if (hasValue) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return refuse("--scale needs a number");
      }
      if (!ParseScale(value, options.scale))
        return refuse("--scale takes a whole number from 1 to " + std::to_string(LargestScale) + ", not '" + value +
                      "'");
    } else if (hasValue && (name == "--help" || name == "--version" || name == "--fullscreen" || name == "--resume")) {
      return refuse(name + " takes no value");
    } else if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--fullscreen") {
      options.fullscreen = true;
    } else if (name == "--resume") {
      options.resume = true;
    } else {
      return refuse("unknown option '" + argument + "'");
    }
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
  return std::string(UsageLine) +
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
