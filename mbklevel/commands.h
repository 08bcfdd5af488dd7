// The commands of the level tool. Each takes its arguments (after the
// command's name), reads and writes through the streams and the file
// system it is given, and returns the exit status; a usage error throws
// UsageError. Each has a --help text of its own.
#pragma once

#include <span>
#include <string>

#include "mbklevel/cli.h"

namespace mbklevel {

struct CommandInfo {
  const char* name;
  const char* summary;  // one line for the overview
  const char* help;     // the whole text of "mbklevel NAME --help"
  int (*run)(std::span<const std::string> args, Context& io);
};

std::span<const CommandInfo> AllCommands();

int RunCheck(std::span<const std::string> args, Context& io);
int RunLint(std::span<const std::string> args, Context& io);
int RunRender(std::span<const std::string> args, Context& io);
int RunShow(std::span<const std::string> args, Context& io);
int RunExport(std::span<const std::string> args, Context& io);
int RunImport(std::span<const std::string> args, Context& io);
int RunTiledExtension(std::span<const std::string> args, Context& io);

// The tilesets that maps share and the Tiled extension builds its maps
// from, in folder: mombak-blocks.tsx and mombak-creatures.tsx with their
// pictures.
platform::Status WriteSharedTilesets(Context& io, const std::filesystem::path& folder);

int RunLink(std::span<const std::string> args, Context& io);

// An argument of import that is a level's link (an address or fragment
// with "#", or "level=…"), and the level it holds, checked whole.
bool IsLevelLink(const std::string& argument);
platform::Result<level::Level> LevelOfLink(const std::string& link);

// The whole program: "mbklevel COMMAND ARGS...", --help, --version.
int RunProgram(std::span<const std::string> args, Context& io);

}  // namespace mbklevel
