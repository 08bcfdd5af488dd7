#include "level/history.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using level::History;
using level::Level;

Level WithCells(std::initializer_list<std::pair<int, int16_t>> cells, Level level = {}) {
  for (auto [index, block] : cells) level.field.cells()[index] = block;
  return level;
}

Level WithCreature(Level level, int16_t type, int16_t column, int16_t row) {
  level::CreatureTable& table = level.creatures;
  ++table.count;
  table.Record(table.count) = {true, type, column, row};
  return level;
}

TEST(History, UndoAndRedoWalkTheStepsAndANewChangeDropsTheRedos) {
  const Level start;
  const Level one = WithCells({{0, 5}, {492, 12}});
  const Level two = WithCreature(one, level::Mombak, 30, 18);
  const Level three = WithCells({{0, 0}, {100, 20}}, two);
  History history(start);
  EXPECT_FALSE(history.Commit(start));  // nothing changed, no step
  ASSERT_TRUE(history.Commit(one));
  ASSERT_TRUE(history.Commit(two));
  Level level = three;  // changed since the last commit: Undo commits it first

  ASSERT_TRUE(history.Undo(level));
  EXPECT_EQ(level, two);
  ASSERT_TRUE(history.Undo(level));
  EXPECT_EQ(level, one);
  ASSERT_TRUE(history.Undo(level));
  EXPECT_EQ(level, start);
  EXPECT_FALSE(history.Undo(level));
  EXPECT_EQ(level, start);
  EXPECT_EQ(history.RedoSteps(), 3u);

  ASSERT_TRUE(history.Redo(level));
  ASSERT_TRUE(history.Redo(level));
  EXPECT_EQ(level, two);

  // An edit after the undos: the step to `three` can no longer be redone.
  level = WithCells({{7, 1}}, level);
  EXPECT_FALSE(history.Redo(level));
  EXPECT_EQ(level, WithCells({{7, 1}}, two));
  EXPECT_EQ(history.RedoSteps(), 0u);
  ASSERT_TRUE(history.Undo(level));
  EXPECT_EQ(level, two);
}

TEST(History, RecordsPastTheCountComeBackToo) {
  // Removing a creature leaves its record past the count; undoing the
  // removal brings back the table exactly, records past the count included.
  Level placed = WithCreature(WithCreature({}, level::Mombak, 2, 2), 3, 5, 5);
  Level removed = placed;
  removed.creatures.Record(2).inUse = false;
  removed.creatures.count = 1;
  History history(placed);
  Level level = removed;
  ASSERT_TRUE(history.Undo(level));
  EXPECT_EQ(level, placed);
  ASSERT_TRUE(history.Redo(level));
  EXPECT_EQ(level, removed);
}

// Drags of four cells: the kind of step a user makes most.
std::vector<Level> Drags(int steps, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Level> levels(1);
  for (int n = 0; n < steps; ++n) {
    Level next = levels.back();
    const int first = static_cast<int>(random() % (level::CellCount - 4));
    for (int i = 0; i < 4; ++i) next.field.cells()[first + i] = static_cast<int16_t>(random() % level::BlockCount);
    levels.push_back(next);
  }
  return levels;
}

TEST(History, TenThousandStepsFitTheBudgetAndUndoAllTheWay) {
  const std::vector<Level> levels = Drags(10'000, 1);
  History history(levels.front());
  for (size_t i = 1; i < levels.size(); ++i) history.Commit(levels[i]);
  EXPECT_LE(history.MemoryBytes(), History::MemoryBudget);
  Level level = levels.back();
  size_t undone = 0;
  while (history.Undo(level)) {
    ++undone;
    ASSERT_EQ(level, levels[levels.size() - 1 - undone]) << "after " << undone << " undos";
  }
  // A drag that changed nothing is no step; every other one is kept.
  EXPECT_EQ(level, levels.front());
  EXPECT_GE(undone, 9'900u);
  while (history.Redo(level)) {
  }
  EXPECT_EQ(level, levels.back());
}

TEST(History, BigStepsStayWithinTheBudgetByDroppingTheOldest) {
  // Every step rewrites the whole grid: far more than the budget in all.
  std::vector<Level> levels(1);
  for (int n = 0; n < 2'000; ++n) {
    Level next;
    next.field.cells().fill(static_cast<int16_t>(n % level::BlockCount));
    next.field.cells()[n % level::CellCount] = static_cast<int16_t>((n + 1) % level::BlockCount);
    levels.push_back(next);
  }
  History history(levels.front());
  for (size_t i = 1; i < levels.size(); ++i) {
    history.Commit(levels[i]);
    ASSERT_LE(history.MemoryBytes(), History::MemoryBudget);
  }
  const size_t kept = history.UndoSteps();
  EXPECT_EQ(kept + history.DroppedSteps(), 2'000u);
  EXPECT_GT(kept, 100u);
  EXPECT_LT(kept, 2'000u);
  Level level = levels.back();
  while (history.Undo(level)) {
  }
  EXPECT_EQ(level, levels[levels.size() - 1 - kept]);
}

History SmallHistory() {
  History history;
  history.Commit(WithCells({{3, 4}}));
  Level level = WithCreature(WithCells({{3, 4}, {300, 16}}), level::Mombak, 30, 2);
  history.Commit(level);
  history.Undo(level);  // one step to undo, one to redo
  return history;
}

TEST(History, AFileGivesBackTheSameHistory) {
  const History written = SmallHistory();
  auto read = History::Decode(written.Encode());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->Current(), written.Current());
  EXPECT_EQ(read->UndoSteps(), 1u);
  EXPECT_EQ(read->RedoSteps(), 1u);
  Level level = read->Current();
  ASSERT_TRUE(read->Redo(level));
  EXPECT_EQ(level.creatures.count, 1);
  ASSERT_TRUE(read->Undo(level));
  ASSERT_TRUE(read->Undo(level));
  EXPECT_EQ(level, Level{});
}

TEST(History, EveryDamagedByteAndEveryShortenedFileIsRefused) {
  const std::vector<uint8_t> good = SmallHistory().Encode();
  for (size_t at = 0; at < good.size(); ++at) {
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0x40;
    EXPECT_FALSE(History::Decode(bad)) << "byte " << at;
  }
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_FALSE(History::Decode(std::span(good).first(size))) << "first " << size << " bytes";
}

// A file whose check sum is right but whose fields are not: what a writer
// with a fault, not a damaged disk, would leave.
TEST(History, FieldsAreCheckedBeyondTheCheckSum) {
  struct Case {
    const char* what;
    size_t offset;  // into the encoded file
    uint8_t value;
    const char* words;
  };
  // Magic 8, version 2, counts 4 x 4, level 986 + 2 + 15 x 7, then the
  // first step: length 2, cells 2, records 1, counts 1 + 1, then its cell.
  constexpr size_t Level = 8 + 2 + 16, Steps = Level + 986 + 2 + 15 * 7;
  const Case cases[] = {
      {"a block past 20 in the level", Level, 21, "level"},
      {"a creature count past 15", Level + 986, 16, "level"},
      {"one more step to undo than there is", 10, 2, "counts"},
      {"a cell index past the grid", Steps + 8, 0xFF, "step 1"},
      {"a block past 20 in a step", Steps + 10, 21, "step 1"},
      {"a step that does not lead to the level", Steps + 10, 5, "follow"},
  };
  const std::vector<uint8_t> good = SmallHistory().Encode();
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.offset] = c.value;
    bad.resize(bad.size() - 4);
    // Put a right check sum back on the changed bytes.
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bad) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int shift = 0; shift < 32; shift += 8) bad.push_back(static_cast<uint8_t>(crc >> shift));
    auto read = History::Decode(bad);
    ASSERT_FALSE(read) << c.what;
    EXPECT_NE(read.error().message.find(c.words), std::string::npos) << c.what << ": " << read.error().message;
  }
  EXPECT_FALSE(History::Decode(std::vector<uint8_t>{'l', 'e', 'v', 'e', 'l', 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
