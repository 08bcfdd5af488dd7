/*
 * Turns the words of a command line into the state a run begins with, in three steps that feed
 * each other. ParseCommandLine fills an Options, FindStartPlace checks its folder word against the
 * disk and splits it into a folder and a level name, and LoadStartLevel reads that level. Refusals
 * come back as values holding one line of text, so a caller tests each result before taking the
 * next step.
 */
#include "session/command_line.h"

#include <cctype>
#include <system_error>

#include "level/names.h"
#include "level/pair.h"
#include "session/options.h"

namespace session {

const char* const Synopsis = "mbkedit [--fullscreen] [--scale N] [--resume] [FOLDER | FILE.lvl]";

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  CommandLine line;
  line.Flag("--fullscreen", options.fullscreen);
  line.Number("--scale", options.scale, 1, LargestScale);
  line.Flag("--resume", options.resume);
  line.Flag("--version", options.version);
  try {
    // Parse reports help and misuse by throwing; both end here, so neither exception leaves this
    // function.
    const std::vector<std::string> folders = line.Parse(arguments).names;
    if (folders.size() > 1)
      parsed.error = "only one level folder or file can be given (" + Quoted(folders[1]) + " is a second one)";
    else if (!folders.empty())
      options.folder = folders[0];
  } catch (const HelpAsked&) {
    // The error stays empty, so ok() is true for a help request and the caller has to look at help
    // itself.
    options.help = true;
  } catch (const UsageError& e) {
    parsed.error = e.what();
  }
  return parsed;
}

platform::Result<StartPlace> FindStartPlace(services::FileSystem& files, const Options& options) {
  using platform::Error;
  using platform::Fail;
  const std::filesystem::path& word = options.folder;
  if (word.empty()) return StartPlace{};
  const std::string quoted = Quoted(word.string());
  const auto kind = services::KindOfPath(files, word);
  if (!kind) return Fail(Error{quoted + (kind.error().missing ? " does not exist" : ": " + kind.error().reason)});
  if (*kind == services::FileKind::Folder) return StartPlace{word, std::nullopt};
  const std::string name = word.filename().string();
  // The name must be longer than the extension: "A.LVL" yields ".LVL", while a bare ".lvl" yields
  // nothing and is refused below.
  std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (*kind != services::FileKind::Regular || extension != ".lvl")
    return Fail(Error{quoted + " is neither a folder nor a level file (NAME.lvl)"});
  const std::optional<std::string> base = level::LoadableLevelBase(name);
  if (!base) return Fail(Error{quoted + " cannot be loaded: " + level::LevelNameRule});
  // Tested last, so --resume with a folder passes, and an unusable file is reported before the
  // conflict.
  if (options.resume) return Fail(Error{"--resume and a level file cannot both be given"});
  // For a bare "FILE.lvl" the parent path is empty, which StartPlace reads as the current folder.
  return StartPlace{word.parent_path(), *base};
}

platform::Result<level::Level> LoadStartLevel(services::FileSystem& files, const StartPlace& place) {
  const std::filesystem::path folder = place.folder.empty() ? std::filesystem::path(".") : place.folder;
  auto loaded =
      level::LoadLevelPair(files, folder, place.level.value_or(""), {level::CreatureFile::Optional, std::nullopt});
  if (!loaded) return platform::Fail(platform::Error{level::Describe(loaded.error())});
  return std::move(*loaded);
}

std::string HelpText() {
  // The std::string makes the + chain legal, and LargestScale is the same limit the parser
  // enforces.
  return "usage: " + std::string(Synopsis) +
         "\n"
         "A mouse-driven level editor for the MOMBAK maze-chase game.\n"
         "\n"
         "Levels are saved and listed in FOLDER (the current folder when none is given).\n"
         "Given a level file, FILE.lvl (and its FILE.cre), the editor starts in its folder\n"
         "with that level loaded, as a desktop opens a level with the editor.\n"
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
