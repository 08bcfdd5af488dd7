// The command line: what each form asks for, and what is refused (the
// program then prints the line and the usage and ends with status 2).
#include "session/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace {

// One command line and what must come of it. When error is set the line must be refused, and
// expected is not looked at.
struct Case {
  const char* name;
  std::vector<std::string> arguments;
  session::Options expected;
  const char* error;  // a part of the refusal, or nullptr
};

// Starts from default options, so an entry names just the fields it expects to differ. The
// parameter is a plain function pointer, so the lambdas in the table cannot capture anything.
session::Options With(void (*change)(session::Options&)) {
  session::Options options;
  change(options);
  return options;
}

// The table fixes the edges of the grammar: 16 is the largest scale taken, and 0 and 17 are
// refused. A lone dash is a folder, and after a double dash a word that looks like an option is
// one too, even --help. The word after --scale is taken as its value even if it is --resume, while
// --help in that place still asks for the help.
const Case Cases[] = {
    {"Nothing", {}, {}, nullptr},
    {"Help", {"--help"}, With([](session::Options& o) { o.help = true; }), nullptr},
    {"ShortHelp", {"-h"}, With([](session::Options& o) { o.help = true; }), nullptr},
    {"Version", {"--version"}, With([](session::Options& o) { o.version = true; }), nullptr},
    {"Folder", {"levels"}, With([](session::Options& o) { o.folder = "levels"; }), nullptr},
    {"Everything",
     {"--resume", "maze", "--scale", "3", "--fullscreen"},
     With([](session::Options& o) {
       o.resume = o.fullscreen = true;
       o.scale = 3;
       o.folder = "maze";
     }),
     nullptr},
    {"ScaleWithEquals", {"--scale=16"}, With([](session::Options& o) { o.scale = 16; }), nullptr},
    {"FolderAfterDoubleDash", {"--", "--resume"}, With([](session::Options& o) { o.folder = "--resume"; }), nullptr},
    {"DashIsAFolder", {"-"}, With([](session::Options& o) { o.folder = "-"; }), nullptr},
    {"LastScaleCounts",
     {"--scale", "2", "--resume", "--scale=3", "--resume"},
     With([](session::Options& o) {
       // A repeated option is no error: the scale given last replaces the 2, and the second
       // --resume changes nothing.
       o.scale = 3;
       o.resume = true;
     }),
     nullptr},
    // Asked for anywhere among the options, the help wins over whatever is wrong.
    {"HelpBesidesAnError", {"--frobnicate", "a", "b", "-h"}, With([](session::Options& o) { o.help = true; }), nullptr},
    {"HelpAsTheValueOfScale", {"--scale", "--help"}, With([](session::Options& o) { o.help = true; }), nullptr},
    {"HelpAfterDoubleDashIsAFolder", {"--", "--help"}, With([](session::Options& o) { o.folder = "--help"; }), nullptr},
    {"UnknownOption", {"--frobnicate"}, {}, "unknown option '--frobnicate'"},
    {"UnknownShortOption", {"-x"}, {}, "unknown option '-x'"},
    {"UnknownNegativeNumber", {"-2"}, {}, "unknown option '-2'"},
    {"UnknownTripleDash", {"---x"}, {}, "unknown option '---x'"},
    {"ScaleZero", {"--scale", "0"}, {}, "not '0'"},
    {"ScaleTooLarge", {"--scale=17"}, {}, "not '17'"},
    {"ScaleNotANumber", {"--scale", "two"}, {}, "not 'two'"},
    {"ScaleWithTail", {"--scale", "3x"}, {}, "not '3x'"},
    {"ScaleNegative", {"--scale=-2"}, {}, "not '-2'"},
    {"ScaleEmpty", {"--scale="}, {}, "--scale needs a value"},
    {"ScaleWithoutValue", {"--scale"}, {}, "--scale needs a value"},
    {"ScaleTakesTheNextWordWhateverItIs", {"--scale", "--resume"}, {}, "not '--resume'"},
    {"ValueForAFlag", {"--resume=yes"}, {}, "--resume takes no value"},
    {"TrueForAFlag", {"--fullscreen=true"}, {}, "--fullscreen takes no value"},
    {"ValueForHelp", {"--help=1"}, {}, "--help takes no value"},
    {"TwoFolders", {"a", "b"}, {}, "only one level folder or file can be given ('b' is a second one)"},
    {"SecondFolderAfterDoubleDash", {"a", "--", "-b"}, {}, "('-b' is a second one)"},
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, ReadsAsExpected) {
  const Case& c = GetParam();
  const session::ParsedCommandLine parsed = session::ParseCommandLine(c.arguments);
  if (c.error != nullptr) {
    EXPECT_FALSE(parsed.ok());
    // Only a part of the message is compared, so the rest of the wording is free, but it has to
    // stay on one line.
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    return;
  }
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  // Compared field by field: a new option needs its own line here, or a wrong value for it would
  // go unnoticed.
  const session::Options& o = parsed.options;
  EXPECT_EQ(o.help, c.expected.help);
  EXPECT_EQ(o.version, c.expected.version);
  EXPECT_EQ(o.fullscreen, c.expected.fullscreen);
  EXPECT_EQ(o.resume, c.expected.resume);
  EXPECT_EQ(o.scale, c.expected.scale);
  EXPECT_EQ(o.folder, c.expected.folder);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The word after the options: a folder, or a level file whose folder the
// run starts in with that level loaded; anything else is refused.
TEST(StartPlace, AFolderOrALevelFile) {
  const auto root = std::filesystem::temp_directory_path() / ("mbk_cli_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "levels");
  // A grid of 493 bytes is taken as a whole level. The 12 in byte 0 is read back below at field
  // position 2, 2, which shows where the grid starts.
  testsupport::Bytes grid(493, 0);
  grid[0] = 12;
  testsupport::WriteBytes(root / "levels" / "story.lvl", grid);
  testsupport::WriteBytes(root / "levels" / "story.cre", {1, 0, 2, 0, 2, 0, 1, 0});
  // Has no creature file beside it, and its extension is in capitals; both must be accepted.
  testsupport::WriteBytes(root / "levels" / "bare.LVL", grid);
  // Has the same grid as the good levels, so it can be refused just for its name: the part before
  // .lvl holds a dot.
  testsupport::WriteBytes(root / "levels" / "my.level.lvl", grid);
  testsupport::WriteBytes(root / "levels" / "notes.txt", {1});
  testsupport::Bytes damaged = grid;
  // The only difference from a good grid is the 21 at offset 100, and the refusal must name that
  // offset.
  damaged[100] = 21;
  testsupport::WriteBytes(root / "levels" / "damaged.lvl", damaged);
  services::PosixFileSystem files;
  const auto levels = root / "levels";
  struct Case {
    std::filesystem::path word;
    bool resume;
    std::filesystem::path folder;
    std::optional<std::string> level;
    std::string refusal;  // a part of it; empty when taken
  };
  // A level file splits into its folder and its name without the extension; a folder leaves the
  // level unset, and no word at all leaves both empty. story.lvl comes twice: alone it is taken,
  // with resume it is refused.
  const Case cases[] = {
      {"", false, "", std::nullopt, ""},
      {levels, false, levels, std::nullopt, ""},
      {levels / "story.lvl", false, levels, "story", ""},
      {levels / "bare.LVL", false, levels, "bare", ""},
      {levels / "missing.lvl", false, "", std::nullopt, "missing.lvl' does not exist"},
      {levels / "notes.txt", false, "", std::nullopt, "is neither a folder nor a level file (NAME.lvl)"},
      {levels / "my.level.lvl", false, "", std::nullopt, "cannot be loaded: a level name is 1 to 42"},
      {levels / "story.lvl", true, "", std::nullopt, "--resume and a level file cannot both be given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word.string());
    session::Options options;
    options.folder = c.word;
    options.resume = c.resume;
    const auto place = session::FindStartPlace(files, options);
    if (!c.refusal.empty()) {
      ASSERT_FALSE(place);
      EXPECT_NE(place.error().message.find(c.refusal), std::string::npos) << place.error().message;
      continue;
    }
    ASSERT_TRUE(place) << place.error().message;
    EXPECT_EQ(place->folder, c.folder);
    EXPECT_EQ(place->level, c.level);
  }

  // The level given is loaded whole, through the editor's checks.
  const auto story = session::LoadStartLevel(files, {levels, "story"});
  ASSERT_TRUE(story) << story.error().message;
  EXPECT_EQ(story->field.At(2, 2), 12);
  EXPECT_EQ(story->creatures.count, 1);
  // The name is given without its extension, so the loader itself has to find bare.LVL in
  // capitals.
  const auto bare = session::LoadStartLevel(files, {levels, "bare"});
  ASSERT_TRUE(bare) << bare.error().message;
  EXPECT_EQ(bare->creatures.count, 0) << "no creature file: no creatures";
  const auto refused = session::LoadStartLevel(files, {levels, "damaged"});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("damaged.lvl: offset 100"), std::string::npos) << refused.error().message;
  std::filesystem::remove_all(root);
}

}  // namespace
