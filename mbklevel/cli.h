// What every command of the level tool shares: how a level is named on the command line, reading a pair, and the two
// ways a command fails (a usage error, status 2; a level or file that has a problem, status 1).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "level/level.h"
#include "level/pair.h"
#include "platform/result.h"
#include "services/file_system.h"
#include "session/options.h"

namespace mbklevel {

constexpr int Success = 0;
constexpr int Failed = 1;
constexpr int UsageFailed = session::UsageStatus;

// A command line the command cannot take: the message, then its usage line.
// Each command reads its options with session::CommandLine, as mbkedit does.
using UsageError = session::UsageError;

// What a command works with: the file system; standard output, standard
// error and standard input (string streams in a test); and the data
// folders where the pictures, the font and "MAIN.PAL" are looked for after
// the current folder.
struct Context {
  services::FileSystem& files;
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  std::vector<std::filesystem::path> dataFolders;
};

// A level as it is named: "levels/story", "levels/story.lvl" and
// "levels/story.cre" all name the pair story.lvl + story.cre in levels/
// (the extension in any letters: "LEVEL1.LVL" names LEVEL1). The files
// are found as the editor finds them, an upper-case pair included.
struct LevelName {
  std::filesystem::path folder;
  std::string base;
  std::filesystem::path LevelFile() const { return folder / (base + ".lvl"); }
  std::filesystem::path CreatureFile() const { return folder / (base + ".cre"); }
};
LevelName NameLevel(const std::string& name);
// A path as the user wrote it, without the "./" of a name without folder;
// one that holds a control character (a line end) between single quotes,
// that character escaped ('a\nb.lvl'), so that it cannot forge a line.
std::string Shown(const std::filesystem::path& path);

// The bytes of both files of a pair, read whole; a file longer than
// ReadLimit cannot be read.
constexpr size_t ReadLimit = size_t{1} << 20;
// The first file that cannot be read, in the level library's words: "there
// is no creature file levels/story.cre".
platform::Result<level::PairBytes> ReadPair(services::FileSystem& files, const LevelName& name);

// A pair read and decoded as the editor loads it; the error names the file,
// and for a damaged file the offset, the value and the rule.
platform::Result<level::Level> LoadLevel(services::FileSystem& files, const LevelName& name);

// The creature types by name, for the text view and the Tiled objects.
const char* CreatureName(int type);

}  // namespace mbklevel
