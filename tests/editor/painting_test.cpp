// Painting blocks with the left button, picking with the right, and the
// joining of border lines with shift held.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>

#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

using CellSet = std::set<std::pair<int, int>>;

// Scans columns 2 to 30 and rows 2 to 18. Block 0 counts as unpainted, so a cell painted with
// block 0 doesn't show up here. The result is a set, so neither the painting order nor painting a
// cell twice affects a comparison.
CellSet PaintedCells(const level::LevelField& field) {
  CellSet cells;
  for (int row = 2; row <= 18; ++row)
    for (int column = 2; column <= 30; ++column)
      if (field.At(column, row) != 0) cells.insert({column, row});
  return cells;
}

class PaintingTest : public EditorFixture {
 protected:
  // The base fixture has to be set up before Start can run the editor. Every test here then begins
  // from the start-up state: an empty field and block placing mode.
  void SetUp() override {
    EditorFixture::SetUp();
    Start();
  }
  // A click on the block selector box of a block.
  void ChooseBlock(int block) { ClickAt({10 * block + 5, 194}); }
};

// Columns and rows are 10 pixels apart: y 35 lies in row 4, x 15 in column 2 and x 65 in column 7.
// The pointer moves one pixel at a time, so the trail must have no gaps.
TEST_F(PaintingTest, ASlowDragPaintsATrail) {
  ChooseBlock(12);
  host.Move(15, 35).Press(1);
  for (int x = 16; x <= 65; ++x) host.Move(x, 35);
  // The pointer moves on after the release. A button wrongly taken as still held would add cells
  // on the way to (200, 100), and the exact set below would not match.
  host.Release().Move(200, 100);
  RunPasses();
  EXPECT_EQ(PaintedCells(ed.state.level.field), (CellSet{{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}}));
  for (int column = 2; column <= 7; ++column) EXPECT_EQ(ed.state.level.field.At(column, 4), 12);
  // A painted cell shows its picture inside a colour-7 outline.
  editor::CellPoint origin = editor::CellOrigin(5, 4);
  // The outline covers offsets 0 to 10 while columns are 10 pixels apart, so x + 10 is also the
  // left edge of column 6, which is painted next. Both edges must still be colour 7 after that.
  EXPECT_EQ(Pixel(origin.x, origin.y + 5), 7);
  EXPECT_EQ(Pixel(origin.x + 10, origin.y + 5), 7);
  EXPECT_TRUE(CellShowsBlock(5, 4, 12));
}

// Each jump is a single Move with the button down, so the cells between the two ends are painted
// only if the editor sees the positions in between.
TEST_F(PaintingTest, AFastJumpPaintsEveryCellItCrosses) {
  struct Jump {
    Point from, to;
    CellSet cells;
  };
  CellSet row3, column30, diagonal;
  for (int c = 2; c <= 30; ++c) row3.insert({c, 3});
  for (int r = 2; r <= 18; ++r) column30.insert({30, r});
  // The driver walks a held pointer one pixel in x and in y per read, so a
  // jump from (15, 15) to (295, 175) goes along the diagonal first.
  for (int c = 2; c <= 18; ++c) diagonal.insert({c, c});
  // From (15, 15) the y distance of 160 pixels is used up at (175, 175), which is cell (18, 18).
  // The other 120 pixels go along row 18 to column 30. Cell (18, 18) is inserted twice, which a
  // set ignores.
  for (int c = 18; c <= 30; ++c) diagonal.insert({c, 18});
  const Jump jumps[] = {
      {{15, 25}, {295, 25}, row3}, {{295, 15}, {295, 175}, column30}, {{15, 15}, {295, 175}, diagonal}};
  for (const Jump& jump : jumps) {
    SCOPED_TRACE(jump.to.x);
    // The field must be empty again before each jump, or PaintedCells would still find the cells
    // of the jump before.
    host.Key('n');
    host.Move(jump.from.x, jump.from.y).Press(1).Move(jump.to.x, jump.to.y).Release();
    RunPasses();
    EXPECT_EQ(PaintedCells(ed.state.level.field), jump.cells);
  }
}

// Block 3 is made current between painting the cell with 16 and the right click, so only a real
// pick can bring 16 back. The cell must keep its 16: button 2 reads a cell and does not paint it.
TEST_F(PaintingTest, ARightClickPicksTheCellsBlock) {
  ChooseBlock(16);
  ClickAt(CellCentre(9, 9));
  ChooseBlock(3);
  ClickAt(CellCentre(9, 9), 2);
  RunPasses();
  EXPECT_EQ(ed.state.currentBlock, 16);
  EXPECT_EQ(ed.state.level.field.At(9, 9), 16);
  EXPECT_EQ(PaintedCells(ed.state.level.field), (CellSet{{9, 9}}));
  // The selector bar outlines the picked block, and no longer the old one.
  EXPECT_EQ(Pixel(160, 189), 15);
  // Box b of the selector starts at x = 10 * b, so x 165 is on the bottom edge of box 16 and x 35,
  // below, on the top edge of box 3. Colour 15 marks the current box and 7 the others.
  EXPECT_EQ(Pixel(165, 199), 15);
  EXPECT_EQ(Pixel(35, 189), 7);
}

// The cell is first filled with block 14, so that painting 0 has something to erase.
TEST_F(PaintingTest, BlockZeroLeavesABlackCellInItsOutline) {
  ChooseBlock(14);
  ClickAt(CellCentre(6, 6));
  ChooseBlock(0);
  ClickAt(CellCentre(6, 6));
  RunPasses();
  EXPECT_EQ(ed.state.level.field.At(6, 6), 0);
  editor::CellPoint origin = editor::CellOrigin(6, 6);
  // Offsets 1 to 9 are the inside of the cell; 0 and 10 belong to the outline, which is checked
  // afterwards.
  for (int y = 1; y < 10; ++y)
    for (int x = 1; x < 10; ++x) ASSERT_EQ(Pixel(origin.x + x, origin.y + y), 0);
  EXPECT_EQ(Pixel(origin.x, origin.y), 7);
  EXPECT_EQ(Pixel(origin.x + 10, origin.y + 10), 7);
}

struct Placed {
  int column, row, block;
};

struct JoinCase {
  const char* name;
  std::vector<Placed> before;
  Placed paint;  // the cell and the current block
  bool shift;
  // Must be listed row by row, and by column within a row, because the test compares it by index
  // with a scan in that order. A corner case therefore runs (2, 2), (3, 2), (2, 3), (3, 3).
  std::vector<Placed> after;  // every cell that is not 0 afterwards
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in
// messages, so it has to stay in the namespace of JoinCase.
void PrintTo(const JoinCase& c, std::ostream* os) {
  *os << c.name << ": block " << c.paint.block << " painted at (" << c.paint.column << ", " << c.paint.row << ")"
      << (c.shift ? " with" : " without") << " shift beside " << c.before.size() << " blocks";
}

class JoinTest : public PaintingTest, public testing::WithParamInterface<JoinCase> {};

TEST_P(JoinTest, ReshapesTheBorderPiecesAround) {
  const JoinCase& c = GetParam();
  // The pieces are written straight into the field, so they keep the given shapes until the one
  // click under test. The screen knows nothing of them until the redraw below.
  for (const Placed& p : c.before) ed.state.level.field.At(p.column, p.row) = static_cast<int16_t>(p.block);
  ed.state.currentBlock = static_cast<int16_t>(c.paint.block);
  editor::RedrawScreen(ed);
  Point at = CellCentre(c.paint.column, c.paint.row);
  // Shift goes down before the press and up after the release, so it is held for the whole click.
  if (c.shift) host.ShiftDown();
  host.Move(at.x, at.y).Press(1).Wait(3).Release();
  if (c.shift) host.ShiftUp();
  RunPasses();

  std::vector<Placed> after;
  for (int row = 2; row <= 18; ++row)
    for (int column = 2; column <= 30; ++column)
      if (int block = ed.state.level.field.At(column, row); block != 0) after.push_back({column, row, block});
  // Stops here on a different count, since the loop below indexes both lists with the same i.
  ASSERT_EQ(after.size(), c.after.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].column, c.after[i].column);
    EXPECT_EQ(after[i].row, c.after[i].row);
    EXPECT_EQ(after[i].block, c.after[i].block) << "at " << after[i].column << "," << after[i].row;
  }
  // Re-shaping the painted cell leaves the chosen block current.
  EXPECT_EQ(ed.state.currentBlock, c.paint.block);
  // Every re-shaped cell is drawn at once with its new picture.
  for (const Placed& p : c.after) EXPECT_TRUE(CellShowsBlock(p.column, p.row, p.block)) << p.column << "," << p.row;
}

// Block 1 is the horizontal piece and 2 the vertical one. Erasing the middle of five leaves two
// pairs, whose pieces still have a neighbour and stay 1; erasing the middle of three leaves two
// lone pieces, which turn into 2. Block 12 is no border piece, so the wall beside it keeps its
// shape. The names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinTest,
    testing::Values(JoinCase{"LoneVerticalStays", {}, {10, 10, 2}, true, {{10, 10, 2}}},
                    JoinCase{"LoneHorizontalTurnsVertical", {}, {10, 10, 1}, true, {{10, 10, 2}}},
                    JoinCase{"PieceRightOfALonePiece", {{10, 10, 2}}, {11, 10, 7}, true, {{10, 10, 1}, {11, 10, 1}}},
                    JoinCase{"BelowTheRightEndOfAWall",
                             {{8, 10, 1}, {9, 10, 1}, {10, 10, 1}},
                             {10, 11, 1},
                             true,
                             {{8, 10, 1}, {9, 10, 1}, {10, 10, 8}, {10, 11, 2}}},
                    JoinCase{"ErasingTheMiddleOfALongWall",
                             {{8, 10, 1}, {9, 10, 1}, {10, 10, 1}, {11, 10, 1}, {12, 10, 1}},
                             {10, 10, 0},
                             true,
                             {{8, 10, 1}, {9, 10, 1}, {11, 10, 1}, {12, 10, 1}}},
                    JoinCase{"ErasingTheMiddleOfAShortWall",
                             {{9, 10, 1}, {10, 10, 1}, {11, 10, 1}},
                             {10, 10, 0},
                             true,
                             {{9, 10, 2}, {11, 10, 2}}},
                    JoinCase{"ItemBesideAWallEnd",
                             {{9, 10, 1}, {10, 10, 1}},
                             {11, 10, 12},
                             true,
                             {{9, 10, 1}, {10, 10, 1}, {11, 10, 12}}},
                    JoinCase{"CornerAtTheGridsEdge",
                             {{3, 2, 2}, {2, 3, 1}, {3, 3, 1}},
                             {2, 2, 1},
                             true,
                             {{2, 2, 9}, {3, 2, 8}, {2, 3, 11}, {3, 3, 1}}},
                    JoinCase{"CrossInTheMiddle",
                             {{10, 9, 2}, {9, 10, 1}, {11, 10, 1}, {10, 11, 2}},
                             {10, 10, 1},
                             true,
                             {{10, 9, 2}, {9, 10, 1}, {10, 10, 3}, {11, 10, 1}, {10, 11, 2}}},
                    JoinCase{"NoShiftNoChange", {{10, 10, 2}}, {11, 10, 2}, false, {{10, 10, 2}, {11, 10, 2}}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace editortest
