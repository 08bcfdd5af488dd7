// The command line of mbkedit: what a run starts with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "level/level.h"
#include "platform/result.h"
#include "services/file_system.h"

namespace session {

constexpr int LargestScale = 16;

struct Options {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  bool resume = false;
  int scale = 0;                 // 0: the window's own choice
  std::filesystem::path folder;  // the word after the options; empty: none
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // one line when the command line is refused
  bool ok() const { return error.empty(); }
};

// Read by the command line of both programs (session/options.h): options in
// any order, before or after the folder; "--scale N" and "--scale=N" are the
// same, and a second --scale counts instead of the first; "--" ends the
// options; -h or --help asks for the help whatever else the line holds.
// Refused: an unknown option, a scale that is not a whole number
// 1..LargestScale, a value given to an option without one, a second folder.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Where a run starts: the level folder, and the level loaded at the start.
struct StartPlace {
  std::filesystem::path folder;      // empty: the current folder
  std::optional<std::string> level;  // the base name of a level file given
};
// What the word after the options names: a level folder, or a level file
// (FOLDER/NAME.lvl, the extension in any letters, as a desktop opens one),
// whose folder the run starts in with that level loaded. Refused with the
// reason (a usage error): a word that names nothing, a file that is not a
// ".lvl" one, a level file whose name the load prompt cannot take, and a
// level file together with --resume. An empty word is the current folder.
platform::Result<StartPlace> FindStartPlace(services::FileSystem& files, const Options& options);

// The level file of a StartPlace, read and checked whole as the editor's
// load reads it (a missing creature file is a level without creatures);
// a refusal in the level library's words.
platform::Result<level::Level> LoadStartLevel(services::FileSystem& files, const StartPlace& place);

// "mbkedit [--fullscreen] [--scale N] [--resume] [FOLDER | FILE.lvl]", the first line
// of --help and the usage line of a refusal.
extern const char* const Synopsis;
// The text of --help.
std::string HelpText();

}  // namespace session
