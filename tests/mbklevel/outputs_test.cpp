// What the level tool writes, tried as a careless or hostile user would:
// outputs that are pipes or its own inputs, two levels of one name, names
// the editor cannot load back, two imports of one name at once, and file
// names that hold a line end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/mbklevel/tool_support.h"

namespace tooltest {
namespace {

using OutputTest = ToolFixture;

// No output is written over a pipe or over a file the command reads; the
// message says which, and the file is as it was.
TEST_F(OutputTest, APipeOrAnInputIsNeverWrittenOver) {
  WriteLevel("story", SampleLevel());
  ASSERT_EQ(Tool({"export", At("story"), "-o", At("story.tmx")}).status, 0);
  fs::copy_file(work / "story.tmx", work / "map.lvl");
  ASSERT_EQ(::mkfifo(At("pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(At("pipe.tmx").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(At("fifo.lvl").c_str(), 0600), 0);
  const Bytes level = testsupport::ReadBytes(work / "story.lvl");
  const Bytes creatures = testsupport::ReadBytes(work / "story.cre");
  const std::string pipe = " is a pipe, a device or a socket, not a file: nothing is written to it\n";
  const std::string input = " is one of the files read: an output never replaces an input\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"render", At("story"), "-o", At("pipe.png")}, At("pipe.png") + pipe},
      {{"export", At("story"), "-o", At("pipe.tmx")}, At("pipe.tmx") + pipe},
      {{"import", At("story.tmx"), "-o", At("fifo"), "--force"}, At("fifo.lvl") + pipe},
      {{"render", At("story"), "-o", At("story.lvl")}, At("story.lvl") + input},
      {{"render", At("story.lvl"), "-o", At("story.cre")}, At("story.cre") + input},
      {{"export", At("story"), "--format", "csv", "-o", At("story.lvl")}, At("story.lvl") + input},
      {{"import", At("map.lvl"), "--format", "tmx", "-o", At("map"), "--force"}, At("map.lvl") + input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " -o " + c.args[c.args.size() - (c.args.back() == "--force" ? 2 : 1)]);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "mbklevel: " + c.err);
  }
  EXPECT_EQ(testsupport::ReadBytes(work / "story.lvl"), level);
  EXPECT_EQ(testsupport::ReadBytes(work / "story.cre"), creatures);
  EXPECT_EQ(testsupport::ReadBytes(work / "map.lvl"), testsupport::ReadBytes(work / "story.tmx"));
  for (const char* name : {"pipe.png", "pipe.tmx", "fifo.lvl"})
    EXPECT_EQ(fs::status(work / name).type(), fs::file_type::fifo) << name;
  EXPECT_FALSE(fs::exists(work / "pipe-blocks.png")) << "every output is checked before the first is written";
}

TEST_F(OutputTest, TwoLevelsOfOneNameAreNotDrawnOverEachOther) {
  fs::create_directories(work / "a");
  fs::create_directories(work / "b");
  WriteLevel("a/level", SampleLevel());
  WriteLevel("b/level", level::Level{});
  const ToolRun clash = Tool({"render", At("a/level"), At("b/level.lvl"), "-o", At("pics")});
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err.substr(0, clash.err.find('\n')), "mbklevel render: '" + At("a/level") + "' and '" +
                                                           At("b/level.lvl") + "' would both be drawn as '" +
                                                           At("pics/level.png") + "': render them into two folders");
  EXPECT_FALSE(fs::exists(work / "pics"));
  // One pair named twice is one picture.
  const ToolRun same = Tool({"render", At("a/level"), At("a/level.cre"), "-o", At("pics")});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_TRUE(fs::exists(work / "pics" / "level.png"));
}

TEST_F(OutputTest, AFolderNamedWithASlashIsMadeForOneLevel) {
  WriteLevel("story", SampleLevel());
  const ToolRun run = Tool({"render", At("story"), "-o", At("new/")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadPng(work / "new" / "story.png").width, 640);
}

// import writes only a pair the editor's load prompt can take.
TEST_F(OutputTest, ImportWritesOnlyNamesTheEditorLoads) {
  WriteLevel("story", SampleLevel());
  ASSERT_EQ(Tool({"export", At("story"), "-o", At("story.tmx")}).status, 0);
  const std::string rule =
      " cannot be loaded by the editor: a level name is 1 to 42 printable characters, without '.' or '/' and "
      "without a blank at either end";
  struct Case {
    std::string output, shown;
  };
  // "-o imp/" and "-o ." name folders: the pair is named after the map
  // there (below), never ".lvl" or "..lvl".
  const Case cases[] = {
      {At("my.level"), "'my.level'"},
      {At(std::string(43, 'n')), "'" + std::string(43, 'n') + "'"},
      {At(" spaced "), "' spaced '"},
      {At("tab\tname"), "'tab\tname'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const ToolRun run = Tool({"import", At("story.tmx"), "-o", c.output});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "mbklevel import: " + c.shown + rule);
  }
  EXPECT_EQ(testsupport::NamesIn(work),
            (std::set<std::string>{"story.lvl", "story.cre", "story.tmx", "story-blocks.png", "story-creatures.png"}));
  const ToolRun longest = Tool({"import", At("story.tmx"), "-o", At(std::string(42, 'n'))});
  EXPECT_EQ(longest.status, 0) << longest.err;
  const ToolRun intoFolder = Tool({"import", At("story.tmx"), "-o", At("imp/")});
  EXPECT_EQ(intoFolder.status, 0) << intoFolder.err;
  EXPECT_EQ(testsupport::NamesIn(work / "imp"), (std::set<std::string>{"story.lvl", "story.cre"}));
}

// Two imports of one name at once leave one map's level whole, never one
// map's grid with the other's creatures.
TEST_F(OutputTest, TwoImportsOfOneNameAtOnceNeverMixAPair) {
  level::Level one = SampleLevel(), two;
  two.field.At(5, 5) = 12;
  two.creatures.count = 2;
  two.creatures.Record(1) = {true, 1, 9, 9};
  two.creatures.Record(2) = {true, 4, 10, 9};
  WriteLevel("one", one);
  WriteLevel("two", two);
  ASSERT_EQ(Tool({"export", At("one"), "-o", At("one.tmx")}).status, 0);
  ASSERT_EQ(Tool({"export", At("two"), "-o", At("two.tmx")}).status, 0);
  const Bytes pairs[2][2] = {
      {testsupport::ReadBytes(work / "one.lvl"), testsupport::ReadBytes(work / "one.cre")},
      {testsupport::ReadBytes(work / "two.lvl"), testsupport::ReadBytes(work / "two.cre")},
  };
  int mixed = 0, told = 0;
  for (int round = 0; round < 100; ++round) {
    ToolRun runs[2];
    std::thread second([&] { runs[1] = Tool({"import", At("two.tmx"), "-o", At("both"), "--force"}); });
    runs[0] = Tool({"import", At("one.tmx"), "-o", At("both"), "--force"});
    second.join();
    const Bytes level = testsupport::ReadBytes(work / "both.lvl"),
                creatures = testsupport::ReadBytes(work / "both.cre");
    const bool whole =
        (level == pairs[0][0] && creatures == pairs[0][1]) || (level == pairs[1][0] && creatures == pairs[1][1]);
    const bool anyTold = runs[0].status != 0 || runs[1].status != 0;
    for (const ToolRun& run : runs) {
      if (run.status != 0) {
        EXPECT_NE(run.err.find("another program wrote this pair at the same time"), std::string::npos) << run.err;
      }
    }
    mixed += !whole;
    told += anyTold;
    EXPECT_TRUE(whole || anyTold) << "round " << round << ": a mixed pair, and no import told";
  }
  RecordProperty("mixed", mixed);
  RecordProperty("told", told);
}

// A file name with a line end cannot make a line of check's output.
TEST_F(OutputTest, ANameWithALineEndIsQuoted) {
  level::Level level = SampleLevel();
  level.creatures.count = 0;
  WriteLevel("a\nb", level);
  const ToolRun run = Tool({"check", At("a\nb")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "'" + At("a\\nb") + ".cre': offset 0: value 0: no MOMBAK: the table is empty\n");
}

}  // namespace
}  // namespace tooltest
