// mbklevel lint: its lines, its JSON and its exit statuses over small
// hand-made levels.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/mbklevel/tool_support.h"
#include "tests/support/level_sketch.h"

namespace tooltest {
namespace {

using testsupport::Creature;
using testsupport::Sketch;

// Runs the lint command on five small levels and compares its text, its JSON and its exit status.
// SetUp draws the levels as sketches and writes them as pairs of a .lvl and a .cre file into the
// test's own folder, which Plain later cuts out of the output so that the expected text can be
// fixed. Sketch and creature positions count from 0 while the tool prints cells from 2: the 'o' at
// column 5, row 0 of "sealed" is reported as cell 7,2.
class LintTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    WriteLevel("sealed", Sketch({"....#o", "....##"}, {Creature(1, 0, 0)}));
    WriteLevel("teleported", Sketch({"T.#.jT"}, {Creature(1, 1, 0)}));
    WriteLevel("crowded", Sketch({"I..", ".of"}, {Creature(1, 0, 0), Creature(3, 0, 0), Creature(4, 2, 1)}));
    WriteLevel("walled", Sketch({".o#."}, {Creature(1, 0, 0), Creature(3, 3, 0)}));
    WriteLevel("empty", Sketch({"..."}, {}));
  }
  // The output with the test's folder taken out of every name.
  std::string Plain(std::string text) const {
    const std::string folder = work.string() + "/";
    // The search starts again from the front after each erase; it ends because every erase makes
    // the text shorter.
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
    return text;
  }
};

TEST_F(LintTest, PrintsEachFindingWithItsFileCellOrCreature) {
  // A base name, a .lvl and a .cre name all stand for the whole pair. The reach counts follow from
  // the sketches: "sealed" gives 4 + 4 dots left of the wall, and "teleported" gives 5 because
  // MOMBAK gets past the '#' from one T to the other.
  const ToolRun run = Tool({"lint", At("sealed"), At("teleported.lvl"), At("crowded.cre"), At("walled"), At("empty")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Plain(run.out),
            "sealed.lvl: cell 7,2: cannot be finished: an item MOMBAK cannot reach\n"
            "sealed.lvl: note: MOMBAK can reach 8 cells\n"
            "sealed.lvl: note: 1 thing to pick up\n"
            "teleported.lvl: note: MOMBAK can reach 5 cells\n"
            "teleported.lvl: note: 1 thing to pick up\n"
            "crowded.cre: creature 1, cell 2,2: cannot be finished: MOMBAK stands on a border line, which no "
            "creature can pass\n"
            "crowded.cre: creature 2, cell 2,2: probably a mistake: an enemy on a border line, which no creature "
            "can pass\n"
            "crowded.cre: creature 3, cell 4,3: probably a mistake: an enemy on a filter, which enemies cannot pass\n"
            "crowded.cre: creature 2, cell 2,2: probably a mistake: shares its cell with creature 1\n"
            "crowded.lvl: note: MOMBAK can reach 6 cells\n"
            "crowded.lvl: note: 1 thing to pick up\n"
            "walled.cre: creature 2, cell 5,2: note: this enemy can never reach MOMBAK\n"
            "walled.lvl: note: MOMBAK can reach 2 cells\n"
            "walled.lvl: note: 1 thing to pick up\n"
            "empty.cre: cannot be finished: there is no MOMBAK\n"
            "empty.lvl: cannot be finished: there is nothing to pick up: no item, berserk item or jewel\n"
            "empty.lvl: note: MOMBAK can reach 0 cells\n"
            "empty.lvl: note: 0 things to pick up\n");
}

struct StatusCase {
  std::vector<std::string> levels;
  std::vector<std::string> options;
  int status;
};

TEST_F(LintTest, StatusOneOnlyWhenALevelCannotBeFinishedOrWithStrictHasAMistake) {
  WriteLevel("mistaken", Sketch({"..oT"}, {Creature(1, 0, 0)}));
  // "walled" yields only notes, so --strict leaves it at 0, while the single T of "mistaken" fails
  // only with --strict. One level that cannot be finished or read sets the status of the whole
  // run.
  const StatusCase cases[] = {
      {{"teleported", "walled"}, {}, 0},
      {{"teleported", "walled"}, {"--strict"}, 0},
      {{"mistaken"}, {}, 0},
      {{"mistaken"}, {"--strict"}, 1},
      {{"teleported", "sealed"}, {}, 1},
      {{"teleported", "missing"}, {}, 1},
      {{"teleported", "sealed"}, {"--quiet"}, 1},
      {{"teleported"}, {"-q", "--format=json"}, 0},
  };
  for (const StatusCase& c : cases) {
    std::vector<std::string> args = {"lint"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const std::string& name : c.levels) args.push_back(At(name));
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, c.status) << testing::PrintToString(args);
    const bool quiet = std::find(c.options.begin(), c.options.end(), "--quiet") != c.options.end() ||
                       std::find(c.options.begin(), c.options.end(), "-q") != c.options.end();
    // Quiet silences both streams, even the JSON that was asked for, so the status is then the
    // only answer.
    if (quiet) {
      EXPECT_EQ(run.out + run.err, "");
    }
  }
  // Misuse of the command line gives 2, apart from the 1 of a bad level. The first element spells
  // out its type because the loop deduces the list's type from it.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"lint"}, {"lint", "--format", "xml", "x"}, {"lint", "-"}, {"lint", "--strict=1", "x"}})
    EXPECT_EQ(Tool(wrong).status, 2) << testing::PrintToString(wrong);
}

TEST_F(LintTest, JsonHoldsEveryFindingAndNamesALevelItCannotRead) {
  // Round brackets matter: this is 493 bytes of value 21, one for each of 29 x 17 cells, where
  // braces would make two bytes. The creature file is just a count of 0, so the grid's first byte
  // is what gets reported.
  testsupport::WriteBytes(work / "damaged.lvl", Bytes(493, 21));
  testsupport::WriteBytes(work / "damaged.cre", {0, 0});
  const ToolRun run = Tool({"lint", "--format", "json", At("crowded"), At("damaged"), At("missing")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Plain(run.err),
            "mbklevel: damaged.lvl: offset 0 holds 21, block number must be 0..20\n"
            "mbklevel: there is no level file missing.lvl\n");
  // Standard output must parse as one document although two of the three levels failed; their
  // messages went to standard error.
  const auto json = nlohmann::json::parse(Plain(run.out));
  // An assertion that stops the test, since the constant lookups below must not go past the end.
  ASSERT_EQ(json.size(), 3u);
  const auto& crowded = json[0];
  EXPECT_EQ(crowded["level"], "crowded");
  EXPECT_EQ(crowded["canBeFinished"], false);
  EXPECT_EQ(crowded["probableMistakes"], 3);
  EXPECT_EQ(crowded["reachableCells"], 6);
  ASSERT_EQ(crowded["findings"].size(), 6u);
  // The whole object is compared, so an extra key fails too. The line breaks in the raw string
  // fall between JSON tokens; one inside the message would make it invalid.
  EXPECT_EQ(crowded["findings"][0],
            nlohmann::json::parse(R"({"severity": "cannot-be-finished", "kind": "mombak-on-wall", "file":
              "crowded.cre", "column": 2, "row": 2, "creature": 1, "message":
              "MOMBAK stands on a border line, which no creature can pass"})"));
  // Findings keep the order of the text output: index 3 is the shared cell, index 4 the reach
  // note.
  EXPECT_EQ(crowded["findings"][3]["other"], 1);
  EXPECT_EQ(crowded["findings"][4]["count"], 6);
  EXPECT_EQ(json[1]["error"], "damaged.lvl: offset 0 holds 21, block number must be 0..20");
  EXPECT_EQ(json[2]["level"], "missing");
}

// A second MOMBAK, which the editor's load refuses, is read and told.
TEST_F(LintTest, TellsASecondMombakThatCheckRefuses) {
  WriteLevel("twice", Sketch({"..o"}, {Creature(1, 0, 0), Creature(1, 1, 0)}));
  EXPECT_EQ(Tool({"check", At("twice")}).status, 1);
  const ToolRun run = Tool({"lint", "--strict", At("twice")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(Plain(run.out).find("twice.cre: creature 2, cell 3,2: probably a mistake: a second MOMBAK (the first is "
                                "creature 1)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(Tool({"lint", At("twice")}).status, 0);
}

}  // namespace
}  // namespace tooltest
