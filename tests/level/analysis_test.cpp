#include "level/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/level_sketch.h"

namespace level {

// Findings by their words in a failure.
void PrintTo(const Finding& f, std::ostream* out) {
  *out << "{" << Describe(f) << " at " << f.column << "," << f.row << " record " << f.record << " other " << f.other
       << "}";
}

namespace {

using K = FindingKind;

using testsupport::Creature;
using testsupport::Sketch;

Finding Notes(K kind, int count) { return {.kind = kind, .count = count}; }

struct Case {
  std::string name;
  std::vector<std::string> rows;
  std::vector<CreatureRecord> creatures;
  std::vector<Finding> findings;
};

class AnalysisCase : public testing::TestWithParam<Case> {};

TEST_P(AnalysisCase, GivesExactlyItsFindings) {
  const Case& c = GetParam();
  const Analysis analysis = Analyse(Sketch(c.rows, c.creatures));
  EXPECT_EQ(analysis.findings, c.findings);
}

const Case Cases[] = {
    {"ItemsSealedByWalls",
     {"....#o", "....##"},
     {Creature(1, 0, 0)},
     {{.kind = K::UnreachablePickUp, .column = 7, .row = 2, .block = 12},
      Notes(K::ReachableCells, 8),
      Notes(K::PickUps, 1)}},
    // MOMBAK goes through the filters to the item; the enemy behind them
    // can reach him there.
    {"ItemBehindFiltersReachableForMombak",
     {"...f.o", "...g.."},
     {Creature(1, 0, 0), Creature(2, 4, 1)},
     {Notes(K::ReachableCells, 12), Notes(K::PickUps, 1)}},
    {"ReachableOnlyThroughTwoTeleporters",
     {"T.#.jT"},
     {Creature(1, 1, 0)},
     {Notes(K::ReachableCells, 5), Notes(K::PickUps, 1)}},
    {"ALoneTeleporterLeadsNowhere",
     {"T.#o"},
     {Creature(1, 1, 0)},
     {{.kind = K::UnreachablePickUp, .column = 5, .row = 2, .block = 12},
      {.kind = K::LoneTeleporter, .column = 2, .row = 2},
      Notes(K::ReachableCells, 2),
      Notes(K::PickUps, 1)}},
    {"MombakOnAWall",
     {"#.b"},
     {Creature(1, 0, 0)},
     {{.kind = K::MombakOnWall, .column = 2, .row = 2, .record = 1},
      Notes(K::ReachableCells, 3),
      Notes(K::PickUps, 1)}},
    {"MombakOnAWallCornerWithTwoEnemiesOnHisCell",
     {"I..", ".o."},
     {Creature(1, 0, 0), Creature(3, 0, 0), Creature(4, 0, 0)},
     {{.kind = K::MombakOnWall, .column = 2, .row = 2, .record = 1},
      {.kind = K::EnemyOnWall, .column = 2, .row = 2, .record = 2},
      {.kind = K::EnemyOnWall, .column = 2, .row = 2, .record = 3},
      {.kind = K::SharedCell, .column = 2, .row = 2, .record = 2, .other = 1},
      {.kind = K::SharedCell, .column = 2, .row = 2, .record = 3, .other = 1},
      Notes(K::ReachableCells, 6),
      Notes(K::PickUps, 1)}},
    {"AnEnemyInAFilter",
     {"..fo"},
     {Creature(1, 0, 0), Creature(2, 2, 0)},
     {{.kind = K::EnemyOnFilter, .column = 4, .row = 2, .record = 2},
      Notes(K::ReachableCells, 4),
      Notes(K::PickUps, 1)}},
    {"AnEnemyOnAWall",
     {"..o", ".#."},
     {Creature(1, 0, 0), Creature(5, 1, 1)},
     {{.kind = K::EnemyOnWall, .column = 3, .row = 3, .record = 2}, Notes(K::ReachableCells, 5), Notes(K::PickUps, 1)}},
    {"TwoCreaturesOnACell",
     {"..o"},
     {Creature(1, 0, 0), Creature(2, 1, 0), Creature(7, 1, 0)},
     {{.kind = K::SharedCell, .column = 3, .row = 2, .record = 3, .other = 2},
      Notes(K::ReachableCells, 3),
      Notes(K::PickUps, 1)}},
    {"NothingToPickUp",
     {"..."},
     {Creature(1, 0, 0)},
     {{.kind = K::NothingToPickUp}, Notes(K::ReachableCells, 3), Notes(K::PickUps, 0)}},
    // Without MOMBAK nothing is reached; the items are not told one by one.
    {"NoMombak",
     {".o"},
     {Creature(2, 0, 0)},
     {{.kind = K::NoMombak}, Notes(K::ReachableCells, 0), Notes(K::PickUps, 1)}},
    {"ASecondMombak",
     {"..o"},
     {Creature(1, 0, 0), Creature(1, 1, 0)},
     {{.kind = K::SecondMombak, .column = 3, .row = 2, .record = 2, .other = 1},
      Notes(K::ReachableCells, 3),
      Notes(K::PickUps, 1)}},
    {"MombakNotTheFirstCreature",
     {"..o"},
     {Creature(6, 0, 0), Creature(1, 1, 0)},
     {{.kind = K::MombakNotFirst, .column = 3, .row = 2, .record = 2},
      Notes(K::ReachableCells, 3),
      Notes(K::PickUps, 1)}},
    {"AnEnemyWalledOff",
     {".o#."},
     {Creature(1, 0, 0), Creature(3, 3, 0)},
     {{.kind = K::EnemyCannotReachMombak, .column = 5, .row = 2, .record = 2},
      Notes(K::ReachableCells, 2),
      Notes(K::PickUps, 1)}},
    // All 21 blocks: the walls in a row above, every other block walkable
    // by MOMBAK; the enemy stands on the item.
    {"EveryBlockAndCanBeFinished",
     {"ABCDEFGHIJK", ".onbNjTxfgT"},
     {Creature(1, 0, 1), Creature(2, 1, 1)},
     {Notes(K::ReachableCells, 11), Notes(K::PickUps, 3)}},
};

INSTANTIATE_TEST_SUITE_P(Levels, AnalysisCase, testing::ValuesIn(Cases), testsupport::NameField());

TEST(Analysis, SeveritiesAndTheCellsItShades) {
  const Analysis analysis = Analyse(Sketch({"....#o", "#...##"}, {Creature(1, 0, 0)}));
  EXPECT_FALSE(analysis.CanBeFinished());
  EXPECT_FALSE(analysis.HasProbableMistakes());
  EXPECT_EQ(analysis.Count(Severity::CannotBeFinished), 1);
  EXPECT_EQ(analysis.Count(Severity::Note), 2);
  EXPECT_EQ(analysis.unreachablePickUps, 1);
  // The item is walkable and not reached; walls are never shaded.
  EXPECT_TRUE(analysis.unreachable.test(CellIndex(7, 2)));
  EXPECT_FALSE(analysis.unreachable.test(CellIndex(6, 2)));
  EXPECT_FALSE(analysis.unreachable.test(CellIndex(2, 3)));
  EXPECT_TRUE(analysis.reached.test(CellIndex(5, 3)));
  // Outside the sketch everything is wall: neither reached nor shaded.
  EXPECT_EQ(analysis.unreachable.count(), 1u);
}

TEST(Analysis, ATableTheCodecWouldRefuseIsReadWithoutHarm) {
  Level level = Sketch({"..o"}, {Creature(1, 0, 0), Creature(2, 1, 0)});
  level.creatures.count = 40;
  level.creatures.Record(2) = {true, 9, 31, 0};  // no type, outside the field
  level.field.At(30, 18) = 200;                  // no block: taken as a wall
  const Analysis analysis = Analyse(level);
  EXPECT_EQ(analysis.findings, (std::vector<Finding>{Notes(K::ReachableCells, 3), Notes(K::PickUps, 1)}));
}

// ---- random levels against a second, deliberately simple search ----

// The cells a creature can reach from start, grown until nothing changes:
// a cell joins when it is passable and a cell beside it, or (with two
// teleporters or more) any other teleporter when it is one, has joined.
CellSet SimpleReach(const Level& level, int column, int row, int16_t type) {
  CellSet reach;
  reach.set(CellIndex(column, row));
  int teleporters = 0;
  for (int16_t block : level.field.cells()) teleporters += block == 17;
  for (bool grew = true; grew;) {
    grew = false;
    for (int r = FirstRow; r <= LastRow; ++r) {
      for (int c = FirstColumn; c <= LastColumn; ++c) {
        if (reach.test(CellIndex(c, r)) || !Passable(level.field.At(c, r), type)) continue;
        bool joins = false;
        for (auto [dc, dr] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
          if (InGrid(c + dc, r + dr) && reach.test(CellIndex(c + dc, r + dr))) joins = true;
        if (level.field.At(c, r) == 17 && teleporters >= 2)
          for (int i = 0; i < CellCount; ++i)
            if (reach.test(i) && level.field.cells()[i] == 17) joins = true;
        if (joins) {
          reach.set(CellIndex(c, r));
          grew = true;
        }
      }
    }
  }
  return reach;
}

// The cells the analysis says MOMBAK reaches and cannot reach, and the
// enemies it says cannot reach him, against the simple search; what it
// told is added to the counts.
void CompareWithSimpleSearch(const Level& level, int& unreachablePickUps, int& enemiesCutOff) {
  const Analysis analysis = Analyse(level);
  const CreatureRecord& mombak = level.creatures.Record(1);
  const CellSet expected = SimpleReach(level, mombak.column, mombak.row, Mombak);
  ASSERT_EQ(analysis.reached, expected);
  ASSERT_EQ(analysis.reachableCells, static_cast<int>(expected.count()));
  for (int i = 0; i < CellCount; ++i)
    ASSERT_EQ(analysis.unreachable.test(i), !expected.test(i) && Passable(level.field.cells()[i], Mombak));
  unreachablePickUps += analysis.unreachablePickUps;
  for (int i = 2; i <= level.creatures.count; ++i) {
    const CreatureRecord& enemy = level.creatures.Record(i);
    const bool reaches = (SimpleReach(level, enemy.column, enemy.row, enemy.type) & expected).any();
    Finding cutOff = {
        .kind = K::EnemyCannotReachMombak, .column = enemy.column, .row = enemy.row, .record = static_cast<int16_t>(i)};
    const bool told = std::find(analysis.findings.begin(), analysis.findings.end(), cutOff) != analysis.findings.end();
    ASSERT_EQ(told, !reaches) << "creature " << i;
    enemiesCutOff += told;
  }
}

TEST(Analysis, RandomLevelsAgreeWithASimpleSearch) {
  std::mt19937 random(18);
  int unreachableSeen = 0, enemiesCutOff = 0;
  for (int k = 0; k < 400; ++k) {
    Level level;
    // From open fields to mazes: walls, filters and teleporters in every
    // proportion.
    const int wallPercent = k % 70;
    for (int16_t& cell : level.field.cells()) {
      const int roll = static_cast<int>(random() % 100);
      cell =
          static_cast<int16_t>(roll < wallPercent       ? 1 + random() % 11
                               : roll < wallPercent + 6 ? 19 + random() % 2
                               : roll < wallPercent + 8 ? 17
                                                        : std::array<int, 7>{0, 12, 13, 14, 15, 16, 18}[random() % 7]);
    }
    level.creatures.count = static_cast<int16_t>(1 + random() % MaxCreatures);
    for (int i = 1; i <= level.creatures.count; ++i)
      level.creatures.Record(i) = {true, static_cast<int16_t>(i == 1 ? 1 : 2 + random() % 6),
                                   static_cast<int16_t>(2 + random() % 29), static_cast<int16_t>(2 + random() % 17)};
    ASSERT_NO_FATAL_FAILURE(CompareWithSimpleSearch(level, unreachableSeen, enemiesCutOff)) << "level " << k;
  }
  // The levels are varied enough to show both answers.
  EXPECT_GT(unreachableSeen, 100);
  EXPECT_GT(enemiesCutOff, 100);
}

// Drawn levels whose paths run the whole width and height of the field,
// turn back many times and leave it by teleporters in its corners: the
// edges of the field and paths the search must follow far, to the left as
// well as to the right and up as well as down.
TEST(Analysis, DrawnMazesAgreeWithASimpleSearch) {
  const auto draw = [](auto isWall) {
    Level level;
    for (int r = FirstRow; r <= LastRow; ++r)
      for (int c = FirstColumn; c <= LastColumn; ++c) level.field.At(c, r) = isWall(c, r) ? 1 : 0;
    return level;
  };
  // Each level with the number of cells MOMBAK reaches: 0 for all those
  // he may walk on.
  std::vector<std::tuple<std::string, Level, int>> levels;
  // Rows open end to end, joined at alternate ends.
  levels.emplace_back("RowsJoinedAtAlternateEnds",
                      draw([](int c, int r) { return r % 2 == 1 && c != (r % 4 == 1 ? LastColumn : FirstColumn); }), 0);
  // Columns open top to bottom, joined at alternate ends.
  levels.emplace_back("ColumnsJoinedAtAlternateEnds",
                      draw([](int c, int r) { return c % 2 == 1 && r != (c % 4 == 1 ? LastRow : FirstRow); }), 0);
  // A spiral of walls from the edge inwards.
  levels.emplace_back("Spiral", draw([](int c, int r) {
                        const int ring = std::min({c - FirstColumn, LastColumn - c, r - FirstRow, LastRow - r});
                        const bool gap = r == FirstRow + ring + 1 && c == FirstColumn + ring;
                        return ring % 2 == 1 && !gap;
                      }),
                      0);
  // The four corners, each walled off with a teleporter, a jewel in the
  // far one; and the same with a single teleporter, which sends nowhere.
  const auto corners = [&](bool fourTeleporters) {
    Level level = draw([](int c, int r) {
      const bool nearColumn = c == FirstColumn + 2 || c == LastColumn - 2;
      const bool nearRow = r == FirstRow + 2 || r == LastRow - 2;
      const bool corner = (c <= FirstColumn + 2 || c >= LastColumn - 2) && (r <= FirstRow + 2 || r >= LastRow - 2);
      return corner && (nearColumn || nearRow);
    });
    level.field.At(FirstColumn, FirstRow) = 17;
    for (auto [c, r] : {std::pair{LastColumn, FirstRow}, {FirstColumn, LastRow}, {LastColumn, LastRow}})
      level.field.At(c, r) = fourTeleporters ? 17 : 16;
    return level;
  };
  levels.emplace_back("TeleportersInTheCorners", corners(true), 16);
  levels.emplace_back("ALoneTeleporterInACorner", corners(false), 4);
  // MOMBAK's cell a teleporter walled in; the other one in the bottom row,
  // open along it.
  levels.emplace_back("ATeleporterIntoTheBottomRow",
                      draw([](int c, int r) { return r != LastRow && !(c == FirstColumn && r == FirstRow); }),
                      Columns + 1);
  std::get<1>(levels.back()).field.At(FirstColumn, FirstRow) = 17;
  std::get<1>(levels.back()).field.At(FirstColumn + 5, LastRow) = 17;
  // Down the first column, along the bottom and up the third to a
  // teleporter; the other one in the top row, open along it.
  levels.emplace_back("UpToATeleporterIntoTheTopRow", draw([](int c, int r) {
                        const bool shaft = c == FirstColumn || (c == FirstColumn + 2 && r > FirstRow);
                        const bool top = r == FirstRow && c > FirstColumn + 3;
                        const bool bottom = r == LastRow && c <= FirstColumn + 2;
                        return !(shaft || top || bottom);
                      }),
                      0);
  std::get<1>(levels.back()).field.At(FirstColumn + 2, FirstRow + 1) = 17;
  std::get<1>(levels.back()).field.At(FirstColumn + 8, FirstRow) = 17;
  // A row of filters under the top row: MOMBAK crosses it, enemies do not.
  levels.emplace_back("FiltersAcrossTheField", draw([](int, int r) { return r == FirstRow + 1; }), CellCount);
  for (int c = FirstColumn; c <= LastColumn; ++c) std::get<1>(levels.back()).field.At(c, FirstRow + 1) = 19;

  for (auto& [name, level, reachable] : levels) {
    // MOMBAK in the first corner, enemies in the other three and the
    // middle, so that each path is followed from both of its ends.
    level.creatures.count = 5;
    level.creatures.Record(1) = {true, Mombak, FirstColumn, FirstRow};
    level.creatures.Record(2) = {true, 2, LastColumn, FirstRow};
    level.creatures.Record(3) = {true, 3, FirstColumn, LastRow};
    level.creatures.Record(4) = {true, 4, LastColumn, LastRow};
    level.creatures.Record(5) = {true, 5, (FirstColumn + LastColumn) / 2, (FirstRow + LastRow) / 2};
    int unreachable = 0, cutOff = 0;
    ASSERT_NO_FATAL_FAILURE(CompareWithSimpleSearch(level, unreachable, cutOff)) << name;
    const int open = static_cast<int>(std::count_if(level.field.cells().begin(), level.field.cells().end(),
                                                    [](int16_t block) { return Passable(block, Mombak); }));
    EXPECT_EQ(Analyse(level).reachableCells, reachable != 0 ? reachable : open) << name;
  }
}

}  // namespace
}  // namespace level
