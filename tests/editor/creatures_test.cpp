// Placing and removing creatures as a user does it: M, a creature chosen on
// the selector bar, clicks on the grid.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "platform/console.h"
#include "tests/editor/editor_fixture.h"
#include "text/panel.h"

namespace editortest {
namespace {

// A creature as the tests compare it: its type and grid cell. The defaulted comparison lets whole
// vectors be checked, so order counts as well as content.
struct Creature {
  int type, column, row;
  bool operator==(const Creature&) const = default;
};

// The box's top-left corner in pixels, and its text.
struct Message {
  int x, y;
  std::string text;
};

// The expected box is drawn from this text and compared byte for byte, so the spelling and the
// blanks must stay as they are.
const std::string TableFull = "NO MORE CREATURES THEN 15 ARE ALOWED IN 1 LEVEL``   PRESS ANY KEY TO CONTINUE";
const std::string SecondMombak =
    "THERE CAN ONLY BE 1 MOMBAK IN THE GAME`(ERASING IS DONE BY PRESSING RIGHT`MOUSE BUTTON, WHILE POINTING AT "
    "MOMBAK)``       PRESS ANY KEY TO CONTINUE";

// Buttons are a bit mask: 1 is left and places, 2 is right and removes.
struct Click {
  int column, row;
  uint16_t buttons;
  int creature;  // chosen on the selector bar first; 0 keeps the current one
};

// One run of the editor. There must be at least one click, since the last one is handled apart
// from the others.
struct CreatureCase {
  const char* name;
  std::vector<Creature> before;
  std::vector<Click> clicks;
  std::vector<Creature> after;     // records 1..count
  std::optional<Message> message;  // a refusal shown by the last click
};

void PrintTo(const CreatureCase& c, std::ostream* os) {
  *os << c.name << ": " << c.before.size() << " creatures, " << c.clicks.size()
      << (c.clicks.size() == 1 ? " click, then " : " clicks, then ") << c.after.size()
      << (c.message ? " and a refusal" : "");
}

// Records are numbered from 1, so slot 0 is not looked at. An unused record within the count fails
// the test but is still listed.
std::vector<Creature> Records(const level::CreatureTable& table) {
  std::vector<Creature> records;
  for (int i = 1; i <= table.count; ++i) {
    EXPECT_TRUE(table.Record(i).inUse) << "record " << i;
    records.push_back({table.Record(i).type, table.Record(i).column, table.Record(i).row});
  }
  return records;
}

// Types run from 2 to 7 and start again, so no MOMBAK (type 1) is among them. Enemies(15) ends
// with i = 14: type 4 at column 17, row 5.
std::vector<Creature> Enemies(int n) {
  std::vector<Creature> enemies;
  for (int i = 0; i < n; ++i) enemies.push_back({2 + i % 6, 3 + i, 5});
  return enemies;
}

class CreatureTest : public EditorFixture, public testing::WithParamInterface<CreatureCase> {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Start();
    host.Key('m');
    RunPasses();
    ASSERT_EQ(ed.state.mode, editor::PlacingMode::Creatures);
    for (const Creature& creature : GetParam().before) {
      // The count goes up first, so the first creature lands in record 1. Writing the table
      // directly skips the editor's own placing rules.
      auto& record = ed.state.level.creatures.Record(++ed.state.level.creatures.count);
      record = {true, static_cast<int16_t>(creature.type), static_cast<int16_t>(creature.column),
                static_cast<int16_t>(creature.row)};
    }
    editor::RedrawScreen(ed);
  }
  // Plays every click but the last grid click, and queues that one; returns
  // the screen as it was just before it.
  Screen PlayUpToTheLastClick() {
    const auto& clicks = GetParam().clicks;
    for (size_t i = 0; i < clicks.size(); ++i) {
      // Selector boxes are 10 pixels wide: creature 3 is clicked at x = 25. This runs for the last
      // click too, so its creature is already chosen when the screen is taken.
      if (clicks[i].creature != 0) ClickAt({10 * clicks[i].creature - 5, 194});
      if (i + 1 < clicks.size()) ClickAt(CellCentre(clicks[i].column, clicks[i].row), clicks[i].buttons);
    }
    RunPasses();
    const Click& last = clicks.back();
    // This only adds to the script. Nothing acts on it until the caller runs the next passes.
    ClickAt(CellCentre(last.column, last.row), last.buttons);
    return Visible();
  }
};

TEST_P(CreatureTest, KeepsTheTableWithinItsLimits) {
  const CreatureCase& c = GetParam();
  Screen before = PlayUpToTheLastClick();
  // Counted after the earlier clicks have been played, so only the last click can add a bell.
  uint32_t bells = machine.bellCount;
  RunPasses();
  EXPECT_EQ(Records(ed.state.level.creatures), c.after);
  if (!c.message) {
    EXPECT_EQ(machine.bellCount, bells);
    return;
  }
  // The refusal waits for a key: the script ran out while it was shown.
  EXPECT_EQ(machine.bellCount, bells + 1);
  // Taken before the display is overwritten. The earlier screen is then put back and the expected
  // box drawn on it, which also shows that nothing outside the box changed.
  Screen shown = Visible();
  std::copy(before.begin(), before.end(), machine.display.begin());
  text::MessageBox(machine, ed.font, static_cast<int16_t>(c.message->x), static_cast<int16_t>(c.message->y),
                   c.message->text, 0);
  EXPECT_EQ(shown, Visible()) << "the message differs from the expected text";
}

// A type of its own, so that this test is instantiated with the refusals alone; the accepted cases
// open no box to close.
class RefusalTest : public CreatureTest {};

TEST_P(RefusalTest, EndsOnAKeyThatIsTaken) {
  const CreatureCase& c = GetParam();
  PlayUpToTheLastClick();
  // 'n' would empty the grid if it reached the event loop.
  ed.state.level.field.At(20, 15) = 12;
  // The key comes while the box is waiting, and the pointer then moves below the grid.
  host.Wait(20).Key('n').Move(250, 185);
  RunPasses();
  EXPECT_EQ(ed.state.level.field.At(20, 15), 12);
  EXPECT_EQ(Records(ed.state.level.creatures), c.after);
  EXPECT_TRUE(machine.mouse.Visible());
  // Block 12 was put in the field without drawing it, so it can show here only if closing the box
  // redrew the grid.
  EXPECT_TRUE(CellShowsBlock(20, 15, 12)) << "the screen was redrawn";
}

// The full tables hold no MOMBAK, yet choosing creature 1 still gets the table message. A refusal
// leaves the records as they were.
const CreatureCase Refusals[] = {
    {"FullTableEvenForMombak", Enemies(15), {{20, 12, 1, 1}}, Enemies(15), Message{15, 80, TableFull}},
    {"FullTableForAnEnemy", Enemies(15), {{20, 12, 1, 3}}, Enemies(15), Message{15, 80, TableFull}},
    {"SecondMombak", {{1, 4, 4}, {2, 6, 6}}, {{9, 9, 1, 1}}, {{1, 4, 4}, {2, 6, 6}}, Message{35, 70, SecondMombak}},
};

// GoogleTest needs these names to be unique within a suite and made of letters, digits or
// underscores.
std::string CaseName(const testing::TestParamInfo<CreatureCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Refused, CreatureTest, testing::ValuesIn(Refusals), CaseName);
INSTANTIATE_TEST_SUITE_P(Refused, RefusalTest, testing::ValuesIn(Refusals), CaseName);

// The expected order pins how records move. A new MOMBAK takes record 1 and the enemy there goes
// to the end: {2, 3, 3} becomes record 4. A removal fills the gap with the last record: without
// record 2 of five, {5, 6, 2} moves into its place. With two creatures on one cell, a right click
// removes the lower record first.
INSTANTIATE_TEST_SUITE_P(
    Accepted, CreatureTest,
    testing::Values(
        CreatureCase{"PlaceMombak", {}, {{4, 4, 1, 1}}, {{1, 4, 4}}, std::nullopt},
        CreatureCase{"MombakAfterThreeEnemies",
                     {{2, 3, 3}, {3, 4, 3}, {4, 5, 3}},
                     {{9, 9, 1, 1}},
                     {{1, 9, 9}, {3, 4, 3}, {4, 5, 3}, {2, 3, 3}},
                     std::nullopt},
        CreatureCase{
            "MombakAgainAfterItsRemoval", {{1, 4, 4}}, {{4, 4, 2, 0}, {7, 7, 1, 1}}, {{1, 7, 7}}, std::nullopt},
        CreatureCase{"RemoveRecordTwoOfFive",
                     {{1, 2, 2}, {2, 3, 2}, {3, 4, 2}, {4, 5, 2}, {5, 6, 2}},
                     {{3, 2, 2, 0}},
                     {{1, 2, 2}, {5, 6, 2}, {3, 4, 2}, {4, 5, 2}},
                     std::nullopt},
        CreatureCase{"RemoveTheLast", {{1, 2, 2}, {2, 3, 2}}, {{3, 2, 2, 0}}, {{1, 2, 2}}, std::nullopt},
        CreatureCase{"TwoOnOneCellFirstClick", {{2, 8, 8}, {3, 8, 8}}, {{8, 8, 2, 0}}, {{3, 8, 8}}, std::nullopt},
        CreatureCase{"TwoOnOneCellSecondClick", {{2, 8, 8}, {3, 8, 8}}, {{8, 8, 2, 0}, {8, 8, 2, 0}}, {}, std::nullopt},
        CreatureCase{"TwoPlacedOnOneCell", {}, {{8, 8, 1, 4}, {8, 8, 1, 5}}, {{4, 8, 8}, {5, 8, 8}}, std::nullopt}),
    CaseName);

class CreatureFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Start();
    host.Key('M');
    RunPasses();
  }
};

TEST_F(CreatureFixture, ARightClickOnAnEmptyCellDrawsNothing) {
  ed.state.level.creatures.count = 1;
  ed.state.level.creatures.Record(1) = {true, 2, 5, 5};
  editor::RedrawScreen(ed);
  Screen before = Visible();
  ClickAt(CellCentre(6, 5), 2);
  RunPasses();
  EXPECT_EQ(ed.state.level.creatures.count, 1);
  EXPECT_EQ(Visible(), before);
}

// The button stays down at the far end for 30 polls, so a placement repeated along the drag or
// while holding would raise the count above 1.
TEST_F(CreatureFixture, ALeftDragPlacesOneCreatureWhereTheButtonWentDown) {
  Point from = CellCentre(5, 5), to = CellCentre(15, 5);
  host.Move(from.x, from.y).Press(1).Move(to.x, to.y).Wait(30).Release();
  RunPasses();
  ASSERT_EQ(ed.state.level.creatures.count, 1);
  EXPECT_EQ(ed.state.level.creatures.Record(1).column, 5);
  EXPECT_EQ(ed.state.level.creatures.Record(1).row, 5);
}

TEST_F(CreatureFixture, APlacedCreatureIsDrawnOverItsBlock) {
  ed.state.level.field.At(7, 7) = 12;
  editor::RedrawScreen(ed);
  ClickAt({10 * 3 - 5, 194});  // type 3
  ClickAt(CellCentre(7, 7));
  RunPasses();
  editor::CellPoint origin = editor::CellOrigin(7, 7);
  auto creature = ed.state.creatureImages.Picture(1, 3);
  auto block = ed.state.blockImages.Picture(12);
  for (int y = 1; y < 10; ++y)
    for (int x = 1; x < 10; ++x) {
      // Pixels follow a 4-byte header, 10 to a row: x = 3, y = 2 is byte 27. Colour 0 in the
      // creature is transparent and lets the block show.
      uint8_t c = creature[4 + 10 * y + x];
      ASSERT_EQ(Pixel(origin.x + x, origin.y + y), c != 0 ? c : block[4 + 10 * y + x]) << x << "," << y;
    }
}

TEST_F(CreatureFixture, CreaturesShowOnlyWhilePlacingCreatures) {
  ed.state.level.creatures.count = 1;
  ed.state.level.creatures.Record(1) = {true, 4, 9, 9};
  // The fixture starts in creature mode, so this first key leaves it. The record was never drawn
  // by hand, so the creature seen after the second key comes from the mode switch.
  host.Key('m');
  RunPasses();
  EXPECT_TRUE(CellShowsBlock(9, 9, 0));
  host.Key('m');
  RunPasses();
  EXPECT_FALSE(CellShowsBlock(9, 9, 0));
  EXPECT_EQ(ed.state.level.creatures.count, 1);
}

}  // namespace
}  // namespace editortest
