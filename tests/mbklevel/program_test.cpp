// The level tool's command line: help, version, usage errors and status
// codes, check and show.
#include <gtest/gtest.h>

#include "tests/mbklevel/tool_support.h"

namespace tooltest {
namespace {

using ProgramTest = ToolFixture;

// Runs the tool through Tool with whole command lines and compares exit status, standard output
// and standard error. Status 0 means success, 1 that a level or file could not be used or has a
// problem, and 2 that the command line is wrong. Sound levels are written with WriteLevel and
// damaged ones byte by byte with WriteBytes, into the folder that At and work name. Walking
// AllCommands puts the help of a newly added command under the same checks.
TEST_F(ProgramTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const ToolRun overview = Tool({"--help"});
  EXPECT_EQ(overview.status, 0);
  EXPECT_TRUE(overview.out.starts_with("usage: mbklevel COMMAND")) << overview.out;
  for (const mbklevel::CommandInfo& command : mbklevel::AllCommands()) {
    EXPECT_NE(overview.out.find(std::string("  ") + command.name), std::string::npos) << command.name;
    const ToolRun help = Tool({command.name, "--help"});
    EXPECT_EQ(help.status, 0) << command.name;
    EXPECT_TRUE(help.out.starts_with(std::string("usage: mbklevel ") + command.name)) << help.out;
    EXPECT_TRUE(help.err.empty());
    // The help wins over whatever else is wrong on the line, and -h may
    // come in a cluster of short options.
    EXPECT_EQ(Tool({command.name, "--no-such-option", "-h"}).out, help.out) << command.name;
  }
  // A cluster of short options is taken apart, so the h in -qh still asks for help.
  EXPECT_EQ(Tool({"check", "-qh", "x"}).out, Tool({"check", "--help"}).out);
  // After "--" it is a level's name.
  EXPECT_EQ(Tool({"check", "--", "--help"}).status, 1);
  const ToolRun version = Tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("mbklevel ")) << version.out;
  EXPECT_NE(version.out.find(" (commit "), std::string::npos) << version.out;
}

// A wrong command line with a label for failure output. The message is searched for within
// standard error, so it may be a fragment; one that ends in a line end also fixes where the line
// stops.
struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  const char* message;
};

TEST_F(ProgramTest, UsageErrorsSayWhatAndGiveTheUsageLineWithStatusTwo) {
  // The levels named here do not exist, yet the status is 2 and not 1: the line is judged before
  // any file is looked for. Errors found before a command is known begin with "mbklevel: ", later
  // ones with the command's name as well.
  const UsageCase cases[] = {
      {"no command", {}, "no command given"},
      {"unknown command", {"draw", "x"}, "mbklevel: unknown command 'draw'\n"},
      {"option for no command", {"--quiet", "check"}, "mbklevel: unknown option '--quiet'\n"},
      {"check without a level", {"check"}, "check needs at least one level"},
      {"unknown option", {"check", "--loud", "x"}, "mbklevel check: unknown option '--loud'\n"},
      {"value for a flag", {"check", "--quiet=yes", "x"}, "--quiet takes no value"},
      {"render without -o", {"render", "x"}, "render needs -o OUT"},
      {"scale 0", {"render", "x", "-o", "x.png", "--scale", "0"}, "--scale takes a whole number from 1 to 16, not '0'"},
      {"scale not a number", {"render", "x", "-o", "x.png", "--scale=2x"}, "not '2x'"},
      {"view of no kind",
       {"render", "x", "-o", "x.png", "--view", "game"},
       "--view takes test, editor or analysis, not 'game'"},
      {"-o without value", {"render", "x", "-o"}, "-o needs a value"},
      {"--output without value", {"render", "x", "--output="}, "--output needs a value"},
      {"show two levels", {"show", "a", "b"}, "show takes one level"},
      {"export of no format", {"export", "a", "-o", "a.txt"}, "told by its extension"},
      {"export to a format of no kind",
       {"export", "a", "-o", "a.tmx", "--format", "xml"},
       "--format takes tmx, tmj, json or csv, not 'xml'"},
      {"TMX to standard output", {"export", "a", "-o", "-", "--format", "tmx"}, "only CSV goes to standard output"},
      {"import of CSV", {"import", "a.csv", "-o", "a"}, "told by its extension"},
      {"import without -o", {"import", "a.tmx"}, "import needs -o NAME"},
      {"import from CSV by name", {"import", "a.tmx", "-o", "a", "--format=csv"}, "--format takes tmx, tmj or json"},
  };
  for (const UsageCase& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    // One line saying what is wrong, then the usage line.
    const size_t usage = run.err.find("\nusage: mbklevel ");
    // Needed for the next check, which would also hold for text without any line end, both
    // searches then giving npos.
    EXPECT_NE(usage, std::string::npos) << c.what << ": " << run.err;
    // The first line end of the text is the one before "usage:", so the explanation takes exactly
    // one line.
    EXPECT_EQ(run.err.find('\n'), usage) << c.what << ": " << run.err;
    EXPECT_TRUE(run.err.ends_with(" --help tells more)\n")) << c.what << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.what;
  }
}

TEST_F(ProgramTest, CheckOfSoundLevelsPrintsNothing) {
  WriteLevel("story", SampleLevel());
  // The base name and the name of either file lead to the same pair.
  for (const char* name : {"story", "story.lvl", "story.cre"}) {
    const ToolRun run = Tool({"check", At(name)});
    EXPECT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(run.out, "") << name;
  }
}

TEST_F(ProgramTest, CheckPrintsEveryProblemOfEveryLevelWithFileOffsetAndValue) {
  WriteLevel("good", SampleLevel());
  // Two faults in one grid, a block number above 20 and seven bytes too many, to show that check
  // goes on after the first.
  Bytes level(500, 2);
  level[10] = 21;
  testsupport::WriteBytes(work / "bad.lvl", level);
  // Numbers of two bytes, low byte first: a count of 2, then column, row and type for each
  // creature. The second record starts at 2 + 6 = 8, so its column 31 is at offset 8 and its type
  // 1 at offset 12.
  testsupport::WriteBytes(work / "bad.cre", {2, 0, 2, 0, 2, 0, 3, 0, 31, 0, 5, 0, 1, 0});
  const ToolRun run = Tool({"check", At("good"), At("bad"), At("missing")});
  EXPECT_EQ(run.status, 1);
  const std::string bad = At("bad");
  EXPECT_EQ(run.out, bad + ".lvl: offset 10: value 21: block number must be 0..20\n" + bad +
                         ".lvl: offset 493: value 500: file is 500 bytes long, must be 493\n" + bad +
                         ".cre: offset 8: value 31: creature column must be 2..30\n" + bad +
                         ".cre: offset 12: value 1: MOMBAK must be the first creature\n");
  // A problem inside a file is a result and goes to standard output; a level that is not there is
  // an error and goes to standard error.
  EXPECT_EQ(run.err, "mbklevel: there is no level file " + At("missing") + ".lvl\n");

  const ToolRun quiet = Tool({"check", "--quiet", At("good"), At("bad"), At("missing")});
  EXPECT_EQ(quiet.status, 1);
  // Quiet also drops the message about the missing level; only the status still tells of it.
  EXPECT_EQ(quiet.out + quiet.err, "");
  EXPECT_EQ(Tool({"check", "-q", At("good")}).status, 0);
}

TEST_F(ProgramTest, CheckNamesAMissingCreatureFile) {
  // The grid is sound, so the absent partner is the only thing left to report. Its name is made
  // from the one given.
  testsupport::WriteBytes(work / "alone.lvl", Bytes(493, 0));
  const ToolRun run = Tool({"check", At("alone.lvl")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "mbklevel: there is no creature file " + At("alone") + ".cre\n");
}

TEST_F(ProgramTest, RenderWritesEachLevelIntoAFolderAndGoesOnPastOneItCannotRead) {
  WriteLevel("first", SampleLevel());
  level::Level second = SampleLevel();
  second.field.cells().fill(0);
  WriteLevel("second", second);
  // The missing level stands in the middle so that the picture of "second" proves the run went on.
  // The folder does not exist beforehand, and the pictures take the levels' base names.
  const ToolRun run = Tool({"render", At("first.lvl"), At("missing"), At("second.cre"), "-o", At("pictures")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "mbklevel: there is no level file " + At("missing") + ".lvl\n");
  EXPECT_EQ(testsupport::NamesIn(work / "pictures"), (std::set<std::string>{"first.png", "second.png"}));

  // Each pixel of the screen becomes scale x scale pixels of the PNG. An
  // option given again counts instead of the first, -o and --output alike.
  ASSERT_EQ(
      Tool({"render", At("first"), "-o", At("unused.png"), "--scale", "3", "--scale=1", "--output", At("one.png")})
          .status,
      0);
  EXPECT_FALSE(fs::exists(work / "unused.png"));
  const RgbImage one = ReadPng(work / "one.png");
  const RgbImage two = ReadPng(work / "pictures" / "first.png");
  // The sizes stop the test if wrong, because the loops below index by them. The first picture was
  // drawn with --scale=1 and the other without the option, which shows a default of 2.
  ASSERT_EQ(one.width, 320);
  ASSERT_EQ(two.width, 640);
  ASSERT_EQ(two.height, 400);
  // Counts the colour bytes that differ when each pixel is held against the one at half its column
  // and row. Pixel 5,3 of the large picture, at byte (3 * 640 + 5) * 3 = 5775, belongs to pixel
  // 2,1 of the small one, at byte (320 + 2) * 3 = 966.
  int differing = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      for (int c = 0; c < 3; ++c)
        differing += two.rgb[(y * 640 + x) * 3 + c] != one.rgb[((y / 2) * 320 + x / 2) * 3 + c];
  EXPECT_EQ(differing, 0);
  // An empty grid in the test view is the grey background alone.
  const RgbImage empty = ReadPng(work / "pictures" / "second.png");
  ASSERT_EQ(empty.rgb.size(), 640u * 400 * 3);
  // Compares the first colour byte of pixel 300,300 with that of the top left corner.
  EXPECT_EQ(empty.rgb[(300 * 640 + 300) * 3], empty.rgb[0]);
}

// A picture goes to standard output through the context, or whole to a
// file through the file layer: never half written, no temporary left, and
// a place it cannot go is named with the reason.
TEST_F(ProgramTest, RenderWritesStandardOutputOrAWholeFile) {
  WriteLevel("first", SampleLevel());
  const ToolRun piped = Tool({"render", At("first"), "--scale", "1", "-o", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  ASSERT_EQ(Tool({"render", At("first"), "--scale", "1", "-o", At("one.png")}).status, 0);
  // Equal bytes, not just equal pixels: both ways out must carry the same PNG, with nothing else
  // mixed into standard output.
  EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), testsupport::ReadBytes(work / "one.png"));
  // Over an older picture, keeping its permissions.
  fs::permissions(work / "one.png", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(Tool({"render", At("first"), "--scale", "2", "-o", At("one.png")}).status, 0);
  // A width of 640 proves that the picture of 320 was really replaced, so the permissions checked
  // next belong to the new contents.
  EXPECT_EQ(ReadPng(work / "one.png").width, 640);
  EXPECT_EQ(fs::status(work / "one.png").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The exact set of names, so a leftover temporary file of whatever name fails here.
  EXPECT_EQ(testsupport::NamesIn(work), (std::set<std::string>{"first.cre", "first.lvl", "one.png"}));

  // The parent folder of a picture's file name is not made, unlike the output folder for several
  // levels.
  const ToolRun nowhere = Tool({"render", At("first"), "-o", At("no/such.png")});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err, "mbklevel: " + At("no/such.png") + ": No such file or directory\n");
  testsupport::WriteBytes(work / "plain", {1});
  // With two level arguments the output is taken as a folder, even though both name the same
  // level, and an ordinary file is in its place.
  const ToolRun notAFolder = Tool({"render", At("first"), At("first"), "-o", At("plain")});
  EXPECT_EQ(notAFolder.status, 1);
  EXPECT_EQ(notAFolder.err, "mbklevel: " + At("plain") + ": it is not a folder\n");
}

TEST_F(ProgramTest, AFileLongerThanAnyLevelIsNamedNotCut) {
  WriteLevel("huge", SampleLevel());
  // Replaces only the grid, so that the creature file is sound. ReadLimit is 1048576, and the
  // message must give the true length, one more, rather than complain about the bytes.
  testsupport::WriteBytes(work / "huge.lvl", Bytes(mbklevel::ReadLimit + 1, 0));
  const ToolRun run = Tool({"check", At("huge")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(At("huge") + ".lvl: it is 1048577 bytes long"), std::string::npos) << run.err;
}

// Levels from old PCs have upper-case extensions: the tool finds them as
// the editor's load does, by the base name or by either file's name.
TEST_F(ProgramTest, AnUpperCasePairIsReadAsTheEditorFindsIt) {
  const level::Level sample = SampleLevel();
  WriteLevel("lower", sample);
  // Written directly because WriteLevel adds lower-case extensions. The pair "lower" holds the
  // same level and serves as the reference.
  testsupport::WriteBytes(work / "LEVEL1.LVL", level::EncodeLevel(sample.field));
  testsupport::WriteBytes(work / "LEVEL1.CRE", level::EncodeCreatures(sample.creatures));
  // The last name mixes cases: LEVEL1.cre must lead to LEVEL1.CRE.
  for (const char* name : {"LEVEL1", "LEVEL1.LVL", "LEVEL1.cre"}) {
    const ToolRun run = Tool({"check", At(name)});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out + run.err, "") << name;
  }
  ASSERT_EQ(Tool({"render", At("LEVEL1"), "-o", At("upper.png")}).status, 0);
  ASSERT_EQ(Tool({"render", At("lower"), "-o", At("lower.png")}).status, 0);
  const RgbImage upper = ReadPng(work / "upper.png");
  EXPECT_EQ(upper.width, 640);
  EXPECT_EQ(upper.rgb, ReadPng(work / "lower.png").rgb);
  // This comparison works only as long as show prints no file name, since the two pairs are named
  // differently.
  EXPECT_EQ(Tool({"show", At("LEVEL1.LVL")}).out, Tool({"show", At("lower")}).out);

  // A problem is told in the file as the folder spells it.
  Bytes bad = level::EncodeLevel(sample.field);
  bad[10] = 21;
  testsupport::WriteBytes(work / "LEVEL1.LVL", bad);
  // check and show word the same problem differently: check lists "offset 10: value 21:" on
  // standard output, show stops with "offset 10 holds 21," on standard error.
  const ToolRun check = Tool({"check", At("LEVEL1")});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, At("LEVEL1.LVL") + ": offset 10: value 21: block number must be 0..20\n");
  const ToolRun show = Tool({"show", At("LEVEL1")});
  EXPECT_EQ(show.status, 1);
  EXPECT_EQ(show.err, "mbklevel: " + At("LEVEL1.LVL") + ": offset 10 holds 21, block number must be 0..20\n");
}

TEST_F(ProgramTest, ShowDrawsTheGridACharacterABlockAndListsTheCreatures) {
  // A fresh level is all block 0, drawn as '.'. At takes column before row, and creature records
  // count from 1.
  level::Level level;
  level.field.At(2, 2) = 9;     // corner: right and bottom
  level.field.At(30, 18) = 16;  // jewel
  level.creatures.count = 2;
  level.creatures.Record(1) = {true, 1, 2, 2};
  level.creatures.Record(2) = {true, 7, 30, 18};
  WriteLevel("tiny", level);
  const ToolRun run = Tool({"show", At("tiny")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Columns 2..30 make 29 characters, so one block leaves 28 dots. Row numbers are padded to two
  // places to keep the grid straight.
  EXPECT_NE(run.out.find("row  2 \u250c" + std::string(28, '.') + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("row 18 " + std::string(28, '.') + "J\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  16 J  jewel\n"), std::string::npos);
  EXPECT_NE(run.out.find("creatures: 2\n  1  type 1 MOMBAK, column 2, row 2\n  2  type 7 bat, column 30, row 18\n"),
            std::string::npos)
      << run.out;
}

TEST_F(ProgramTest, ADamagedLevelIsNamedWithOffsetAndValueAndNotShown) {
  testsupport::WriteBytes(work / "bad.lvl", Bytes(493, 0));
  // One creature at column 2, row 2, whose type 9 is at offset 6. The grid is all zeros and sound,
  // so this is the only fault.
  testsupport::WriteBytes(work / "bad.cre", {1, 0, 2, 0, 2, 0, 9, 0});
  // Three commands that need a whole level must give the same message. The first list spells out
  // its type, which the loop needs to deduce the others.
  for (std::vector<std::string> args : {std::vector<std::string>{"show", At("bad")},
                                        {"render", At("bad"), "-o", At("bad.png")},
                                        {"export", At("bad"), "-o", At("bad.tmx")}}) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err, "mbklevel: " + At("bad") + ".cre: offset 6 holds 9, creature type must be 1..7\n") << args[0];
    EXPECT_EQ(run.out, "") << args[0];
  }
  // A creature file that ends inside its records.
  testsupport::WriteBytes(work / "bad.cre", {2, 0, 2, 0, 2, 0, 1, 0, 5});
  const ToolRun cut = Tool({"show", At("bad")});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "mbklevel: " + At("bad") + ".cre: the file ends at byte 9, and 2 creatures need 14\n");
  // Looked at after all the runs: neither the refused render nor the refused export left a file
  // behind.
  EXPECT_FALSE(fs::exists(work / "bad.png"));
  EXPECT_FALSE(fs::exists(work / "bad.tmx"));
}

}  // namespace
}  // namespace tooltest
