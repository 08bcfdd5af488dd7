// mbklevel check: every problem of each pair, one a line.
#include <ostream>

#include "level/format.h"
#include "mbklevel/commands.h"

namespace mbklevel {

// Goes on after a bad pair, so that the problems of later ones are told too; once status is
// Failed, nothing sets it back.
int RunCheck(std::span<const std::string> args, Context& io) {
  bool quiet = false;
  session::CommandLine line;
  line.Flag("-q,--quiet", quiet);
  const auto parsed = line.Parse(args);
  if (parsed.names.empty()) throw UsageError("check needs at least one level");
  int status = Success;
  std::string lines;
  for (const std::string& given : parsed.names) {
    if (given == "-") throw UsageError("check reads a pair of files, not standard input");
    const LevelName name = NameLevel(given);
    auto pair = ReadPair(io.files, name);
    if (!pair) {
      // The lines gathered so far go out before the error, so that the two streams keep the order
      // of the pairs.
      io.out << lines;
      lines.clear();
      if (!quiet) io.err << "mbklevel: " << pair.error().message << "\n";
      status = Failed;
      continue;
    }
    const auto report = [&](const std::filesystem::path& file, const std::vector<level::FormatError>& problems) {
      if (problems.empty()) return;
      status = Failed;
      // Tested after status is set, so that a quiet run returns the same status.
      if (quiet) return;
      const std::string shown = Shown(file);
      for (const level::FormatError& p : problems)
        lines += shown + ": offset " + std::to_string(p.offset) + ": value " + std::to_string(p.value) + ": " +
                 p.message + "\n";
    };
    report(pair->levelFile, level::LevelFileProblems(pair->level));
    report(pair->creatureFile, level::CreatureFileProblems(pair->creatures));
    // Tested once a pair: past 65536 bytes the text is written out, so that a long list of levels
    // does not pile up in memory.
    if (lines.size() > 1 << 16) {
      io.out << lines;
      lines.clear();
    }
  }
  io.out << lines;
  return status;
}

}  // namespace mbklevel
