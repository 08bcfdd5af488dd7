// The full redraw against the same screen drawn step by step in the order
// the old program used, one primitive at a time: a cell's picture, then its
// outline, cell after cell.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "services/drawing.h"
#include "tests/editor/editor_fixture.h"
#include "text/font.h"
#include "text/panel.h"

namespace editortest {
namespace {

// The expected picture for RedrawTest, built from the state alone. The order matters: neighbouring
// cells share an edge, so a picture covers part of the outline drawn before it, and its own
// outline then restores that edge.
void RedrawStepByStep(editor::Editor& ed) {
  auto& machine = ed.machine;
  auto& screen = machine.display;
  const editor::EditorState& state = ed.state;
  services::FillRect(screen, 0, 0, 320, 200, 0);
  for (int row = 2; row <= 18; ++row)
    for (int column = 2; column <= 30; ++column) {
      editor::CellPoint o = editor::CellOrigin(column, row);
      services::PutImage(screen, o.x, o.y,
                         services::ConstImage(state.blockImages.Picture(state.level.field.At(column, row))));
      services::DrawBoxOutline(screen, o.x, o.y, o.x + 10, o.y + 10, 7);
    }
  int16_t x = 210;
  if (state.mode == editor::PlacingMode::Creatures) {
    for (int t = 1; t <= 7; ++t) {
      // Creature types start at 1, so box t begins at 10 * t - 10: type 1 at x 0, type 7 at x 60.
      // Blocks start at 0 and use 10 * b.
      services::PutImage(screen, static_cast<int16_t>(10 * t - 10), 189,
                         services::ConstImage(state.creatureImages.Picture(1, t)));
      services::DrawBoxOutline(screen, 10 * t - 10, 189, 10 * t, 199, 7);
    }
    text::DrawString(screen, ed.font, "PLACING CREATURES", x, 0, 14);
    for (int i = 1; i <= state.level.creatures.count; ++i) {
      const auto& r = state.level.creatures.Record(i);
      editor::CellPoint o = editor::CellOrigin(r.column, r.row);
      // Creatures come after all the cells and are drawn transparently, so the blocks beneath show
      // through. If two share a cell, the later record ends up on top.
      services::PutImageTransparent(screen, o.x, o.y, services::ConstImage(state.creatureImages.Picture(1, r.type)));
    }
    int t = state.currentCreature;
    services::DrawBoxOutline(screen, 10 * t - 10, 189, 10 * t, 199, 15);
  } else {
    for (int b = 0; b <= 20; ++b) {
      services::PutImage(screen, static_cast<int16_t>(10 * b), 189, services::ConstImage(state.blockImages.Picture(b)));
      services::DrawBoxOutline(screen, 10 * b, 189, 10 * b + 10, 199, 7);
    }
    int b = state.currentBlock;
    // Drawn after the whole row, because box b + 1 shares the right edge of box b and would paint
    // it back to colour 7.
    services::DrawBoxOutline(screen, 10 * b, 189, 10 * b + 10, 199, 15);
    text::DrawString(screen, ed.font, "PLACING BLOCKS", x, 0, 14);
  }
  text::MessageBox(machine, ed.font, 0, 0, "   MENU   ", 0);
  // Both captions are 20 characters long, the shorter one padded with blanks.
  text::MessageBox(machine, ed.font, 67, 0,
                   state.mode == editor::PlacingMode::Creatures ? " GO PLACING BLOCKS  " : "GO PLACING CREATURES", 0);
}

class RedrawTest : public EditorFixture, public testing::WithParamInterface<int> {};

TEST_P(RedrawTest, MatchesTheScreenDrawnStepByStep) {
  Start();
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  // Gives blocks 0 to 20, the same range the selector bar shows. The seed fixes the whole level,
  // so a failing one can be repeated.
  for (int16_t& cell : ed.state.level.field.cells()) cell = static_cast<int16_t>(random() % 21);
  ed.state.level.creatures.count = static_cast<int16_t>(random() % 16);
  // The remainders keep every record on the grid: types 1 to 7, columns 2 to 30, rows 2 to 18. The
  // count may be 0, which leaves the list empty.
  for (int i = 1; i <= ed.state.level.creatures.count; ++i)
    ed.state.level.creatures.Record(i) = {true, static_cast<int16_t>(1 + random() % 7),
                                          static_cast<int16_t>(2 + random() % 29),
                                          static_cast<int16_t>(2 + random() % 17)};
  ed.state.currentBlock = static_cast<int16_t>(random() % 21);
  ed.state.currentCreature = static_cast<int16_t>(1 + random() % 7);
  // True for seeds 3 and 6. Pictures take 104 bytes each, so the one that changes is block 5, at
  // byte 520.
  if (GetParam() % 3 == 0) {
    // A picture of another size than 10 x 10, which a file may hold.
    services::Image(std::span<uint8_t>(ed.state.blockImages.bytes.data() + 104 * 5, 104)).SetSize(7, 6);
  }
  for (int16_t mode : {int16_t{0}, int16_t{-1}}) {
    ed.state.mode = mode ? editor::PlacingMode::Creatures : editor::PlacingMode::Blocks;
    editor::RedrawScreen(ed);
    // A copy, taken before the display is overwritten by the second drawing.
    const Screen drawn = Visible();
    // Wipes out the editor's own result, so the step-by-step drawing can't match merely by leaving
    // pixels untouched.
    machine.display.fill(99);
    RedrawStepByStep(ed);
    ASSERT_EQ(drawn, Visible()) << "mode " << mode;
  }
  EXPECT_TRUE(machine.mouse.Visible());
}

// The random level of each seed; every third one has a block picture of
// another size.
std::string SeedName(const testing::TestParamInfo<int>& info) {
  return "Seed" + std::to_string(info.param) + (info.param % 3 == 0 ? "WithA7x6Picture" : "");
}

// Range leaves out its end, so the seeds are 1 to 6.
INSTANTIATE_TEST_SUITE_P(Levels, RedrawTest, testing::Range(1, 7), SeedName);

}  // namespace
}  // namespace editortest
