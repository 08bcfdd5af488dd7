// The command line of mbkedit: what a run starts with.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "services/file_system.h"

namespace session {

constexpr int LargestScale = 16;

struct Options {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  bool resume = false;
  int scale = 0;                 // 0: the window's own choice
  std::filesystem::path folder;  // empty: the current folder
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

// The folder must exist and be a folder; returns the reason when not.
std::string CheckLevelFolder(services::FileSystem& files, const std::filesystem::path& folder);

// "mbkedit [--fullscreen] [--scale N] [--resume] [FOLDER]", the first line
// of --help and the usage line of a refusal.
extern const char* const Synopsis;
// The text of --help.
std::string HelpText();

}  // namespace session
