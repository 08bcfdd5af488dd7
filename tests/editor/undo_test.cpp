// Undo and redo as a user meets them: scripts through the real event loop,
// then the level, the screen and the bell.
#include "editor/undo.h"

#include <cctype>
#include <functional>
#include <string>

#include "editor_fixture.h"
#include "level/pair.h"

namespace editortest {
namespace {

using Script = std::function<void(platform::HeadlessHost&)>;

void Drag(platform::HeadlessHost& host, Point from, Point to) { host.Move(from.x, from.y).Press(1).Move(to.x, to.y); }

// A drag over four cells of row 5, to its end before the release.
void DragFourCells(platform::HeadlessHost& host) {
  Drag(host, CellCentre(4, 5), CellCentre(7, 5));
  host.Wait(60).Release().Wait(4);
}

// A level on disk to load: walls, an item and two creatures.
level::Level SampleLevel() {
  level::Level sample;
  for (int column = 3; column <= 9; ++column) sample.field.At(column, 3) = 1;
  sample.field.At(12, 12) = 16;
  sample.creatures.count = 2;
  sample.creatures.Record(1) = {true, level::Mombak, 5, 5};
  sample.creatures.Record(2) = {true, 4, 20, 10};
  return sample;
}

void Redraw(platform::HeadlessHost& host) { host.Key('m').Key('m'); }

struct Case {
  const char* name;
  Script before;  // brings the editor to a state the action starts from, ending with a full redraw
  Script action;  // one step
  Script redo;
};

void RedoWithY(platform::HeadlessHost& host) { host.ControlKey('y'); }
// Shift stays down a while, as a hand holds it, around the key.
void RedoWithShiftZ(platform::HeadlessHost& host) { host.ShiftDown().Wait(2).ControlKey('z').Wait(4).ShiftUp(); }

const Case Cases[] = {
    {"drag", [](auto&) {}, DragFourCells, RedoWithY},
    {"drag joining walls with shift",
     [](auto& h) {
       h.Click(CellCentre(4, 6).x, CellCentre(4, 6).y);  // a wall piece below the drag
       Redraw(h);
     },
     [](auto& h) {
       h.ShiftDown();
       DragFourCells(h);
       h.ShiftUp();
     },
     RedoWithShiftZ},
    {"a creature placed", [](auto& h) { h.Key('m'); },
     [](auto& h) { h.Click(CellCentre(10, 10).x, CellCentre(10, 10).y); }, RedoWithY},
    {"a creature removed",
     [](auto& h) {
       h.Key('m');
       h.Click(CellCentre(10, 10).x, CellCentre(10, 10).y);
       // A second creature, so that the removal moves the last into the gap.
       h.Click(25, 195).Click(CellCentre(12, 12).x, CellCentre(12, 12).y).Wait(4);
       Redraw(h);
     },
     [](auto& h) { h.Click(CellCentre(10, 10).x, CellCentre(10, 10).y, 2); }, RedoWithShiftZ},
    {"C, every empty cell an item", [](auto&) {}, [](auto& h) { h.Key('c').Text("0").Enter().Text("12").Enter(); },
     RedoWithY},
    {"N",
     [](auto& h) {
       DragFourCells(h);
       Redraw(h);
     },
     [](auto& h) { h.Key('n'); }, RedoWithY},
    {"L with the creatures", [](auto&) {}, [](auto& h) { h.Key('l').Text("maze").Enter().Key('y').Wait(8).Key('x'); },
     RedoWithShiftZ},
    {"L with the grid alone",
     [](auto& h) {
       h.Key('m').Click(CellCentre(2, 2).x, CellCentre(2, 2).y).Key('m');
       DragFourCells(h);
       Redraw(h);
     },
     [](auto& h) { h.Key('l').Text("maze").Enter().Key('n').Wait(8).Key('x'); }, RedoWithY},
};

class UndoTest : public EditorFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(UndoTest, CtrlZTakesTheStepBackWholeAndRedoDoesItAgain) {
  const Case& c = GetParam();
  ASSERT_TRUE(level::SaveLevelPair(files, work, "maze", SampleLevel()));
  Start();
  c.before(host);
  RunPasses();
  const level::Level start = ed.state.level;
  const Screen startScreen = Visible();
  const uint32_t bells = machine.bellCount;

  c.action(host);
  RunPasses();
  const level::Level done = ed.state.level;
  ASSERT_NE(done, start) << "the action changed nothing";
  const Screen doneScreen = Visible();

  host.ControlKey('z');
  RunPasses();
  EXPECT_EQ(ed.state.level, start);
  EXPECT_EQ(Visible(), startScreen) << "the screen is not as it was before the step";
  EXPECT_EQ(machine.bellCount, bells) << "an undo that works is silent";

  c.redo(host);
  RunPasses();
  EXPECT_EQ(ed.state.level, done);
  EXPECT_EQ(machine.bellCount, bells) << "a redo that works is silent";

  // One step only: the next undo goes back past the start of the action.
  host.ControlKey('z');
  RunPasses();
  EXPECT_EQ(ed.state.level, start);
}

INSTANTIATE_TEST_SUITE_P(Steps, UndoTest, ::testing::ValuesIn(Cases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p != 0; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
});

using UndoFixture = EditorFixture;

TEST_F(UndoFixture, CtrlZRightAfterTheReleaseWaitsForTheWholeDrag) {
  Start();
  const Screen startScreen = Visible();
  // The release and the key come at once, while the driver still has the
  // drag's path to report, one pixel a read.
  Drag(host, CellCentre(4, 5), CellCentre(7, 5));
  host.Release().ControlKey('z');
  RunPasses();
  EXPECT_EQ(ed.state.level, level::Level{}) << "a cell of the drag was left";
  EXPECT_EQ(Visible(), startScreen);
  host.ControlKey('y');
  RunPasses();
  for (int column = 4; column <= 7; ++column) EXPECT_EQ(ed.state.level.field.At(column, 5), 1) << column;
}

TEST_F(UndoFixture, NothingToUndoOrRedoRingsTheBell) {
  Start();
  host.ControlKey('z');
  RunPasses();
  EXPECT_EQ(machine.bellCount, 1u);
  host.ControlKey('y');
  RunPasses();
  EXPECT_EQ(machine.bellCount, 2u);
  // What changes no level makes no step: the mode, the current block, the
  // test view.
  host.Key('m').Key('m').Click(35, 195).Key('t').Wait(4).Key(' ').ControlKey('z');
  RunPasses();
  EXPECT_EQ(machine.bellCount, 3u);
}

TEST_F(UndoFixture, ANewEditDropsTheStepsThatCouldHaveBeenRedone) {
  Start();
  DragFourCells(host);
  host.ControlKey('z');
  host.Click(CellCentre(20, 15).x, CellCentre(20, 15).y).Wait(4);
  host.ControlKey('y');
  RunPasses();
  EXPECT_EQ(machine.bellCount, 1u);
  EXPECT_EQ(ed.state.level.field.At(4, 5), 0);
  EXPECT_EQ(ed.state.level.field.At(20, 15), 1);
}

TEST_F(UndoFixture, UndoingEverythingGivesTheStartAndRedoingEverythingTheLast) {
  ASSERT_TRUE(level::SaveLevelPair(files, work, "maze", SampleLevel()));
  Start();
  const level::Level start = ed.state.level;
  DragFourCells(host);
  host.Key('c').Text("1").Enter().Text("13").Enter();
  host.Key('m').Click(CellCentre(8, 8).x, CellCentre(8, 8).y).Key('m');
  host.Key('l').Text("maze").Enter().Key('n').Wait(8).Key('x');
  Drag(host, CellCentre(2, 18), CellCentre(30, 18));
  // The driver reports the drag one pixel a read, three polls a pass.
  host.Wait(1200).Release().Wait(4);
  host.Key('n');
  RunPasses();
  const level::Level last = ed.state.level;
  EXPECT_EQ(ed.history.UndoSteps(), 6u);
  for (int n = 0; n < 6; ++n) host.ControlKey('z');
  RunPasses();
  EXPECT_EQ(ed.state.level, start);
  host.ControlKey('z');
  for (int n = 0; n < 6; ++n) host.ControlKey('y');
  RunPasses();
  EXPECT_EQ(ed.state.level, last);
  EXPECT_EQ(machine.bellCount, 1u);  // the seventh undo alone
}

TEST_F(UndoFixture, TheHistoryKeepsTenThousandStepsWithinItsMemory) {
  Start();
  // Ten thousand steps through the loop: a click that paints a cell, then
  // N, which empties it again, five thousand times over the grid.
  for (int n = 0; n < 5'000; ++n) {
    const Point cell =
        CellCentre(level::FirstColumn + n % level::Columns, level::FirstRow + (n / level::Columns) % level::Rows);
    host.Click(cell.x, cell.y).Wait(2).Key('n');
  }
  RunPasses();
  EXPECT_EQ(ed.history.UndoSteps(), 10'000u);
  EXPECT_EQ(ed.history.DroppedSteps(), 0u);
  EXPECT_LE(ed.history.MemoryBytes(), level::History::MemoryBudget);
  // The first click, ten thousand steps back, is still there to be redone.
  // Typed no faster than the loop reads them: a full key buffer drops keys.
  for (int n = 0; n < 10'000; ++n) host.ControlKey('z').Wait(4);
  RunPasses();
  EXPECT_EQ(ed.history.UndoSteps(), 0u);
  host.ControlKey('y');
  RunPasses();
  EXPECT_EQ(ed.state.level.field.At(level::FirstColumn, level::FirstRow), 1);
  EXPECT_EQ(machine.bellCount, 0u);
}

}  // namespace
}  // namespace editortest
