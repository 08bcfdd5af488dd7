// The command line: what each form asks for, and what is refused (the
// program then prints the line and the usage and ends with status 2).
#include "session/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace {

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  session::Options expected;
  const char* error;  // a part of the refusal, or nullptr
};

session::Options With(void (*change)(session::Options&)) {
  session::Options options;
  change(options);
  return options;
}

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
    {"TwoFolders", {"a", "b"}, {}, "only one level folder can be given ('b' is a second one)"},
    {"SecondFolderAfterDoubleDash", {"a", "--", "-b"}, {}, "('-b' is a second one)"},
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, ReadsAsExpected) {
  const Case& c = GetParam();
  const session::ParsedCommandLine parsed = session::ParseCommandLine(c.arguments);
  if (c.error != nullptr) {
    EXPECT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    return;
  }
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const session::Options& o = parsed.options;
  EXPECT_EQ(o.help, c.expected.help);
  EXPECT_EQ(o.version, c.expected.version);
  EXPECT_EQ(o.fullscreen, c.expected.fullscreen);
  EXPECT_EQ(o.resume, c.expected.resume);
  EXPECT_EQ(o.scale, c.expected.scale);
  EXPECT_EQ(o.folder, c.expected.folder);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LevelFolder, MustBeAnExistingFolder) {
  const auto root = std::filesystem::temp_directory_path() / ("mbk_cli_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  testsupport::WriteBytes(root / "file", {1});
  services::PosixFileSystem files;
  EXPECT_EQ(session::CheckLevelFolder(files, root), "");
  EXPECT_NE(session::CheckLevelFolder(files, root / "missing").find("does not exist"), std::string::npos);
  EXPECT_NE(session::CheckLevelFolder(files, root / "file").find("is not a folder"), std::string::npos);
  std::filesystem::remove_all(root);
}

}  // namespace
