// Block information (a right click on the block selector) and block
// conversion (C, or CHANGE in the menu), through the real event loop.
#include <string>

#include "services/drawing.h"
#include "tests/editor/dialog_fixture.h"
#include "text/panel.h"

namespace editor::testing {
namespace {

constexpr int SelectorY = 194;
const std::string Tail = "``<PRESS LEFT MOUSE BUTTON OR KEY TO CONTINUE>";

class BlockInfo : public DialogTest {
 protected:
  // What the screen must show while the box for the block waits: the box
  // with the text drawn over the editor screen, the block's picture in its
  // corner.
  platform::Framebuffer Expected(int16_t block, const std::string& text) {
    const platform::Framebuffer editorScreen = machine_.display;
    text::MessageBox(machine_, editor_.font, 30, 60, text, 0);
    services::PutImage(machine_.display, 32, 62, services::ConstImage(editor_.state.blockImages.Picture(block)));
    const platform::Framebuffer withBox = machine_.display;
    machine_.display = editorScreen;
    return withBox;
  }
  // A right click on the block's selector box, the right button left held.
  void RightClickOnSelector(int16_t block) { host_.Move(10 * block + 5, SelectorY).Press(2); }
  static bool Same(const platform::Framebuffer& a, const platform::Framebuffer& b) {
    return std::equal(a.begin(), a.begin() + platform::VisibleBytes, b.begin());
  }
};

struct BlockText {
  int16_t first, last;
  const char* text;
};

TEST_F(BlockInfo, EveryBlockShowsItsTextWithTheTail) {
  const BlockText table[] = {
      {0, 0, "  THIS BLOCK IS EMPTY. IF YOU DRAW WITH`  THIS ONE, THE BACKGROUND OF THE GAME`  CAN BE SEEN."},
      {1, 11, "  THIS IS A BORDER LINE. CREATURES CAN'T GO` THROUGH IT."},
      {12, 12, "  THIS IS A THINGY YOU'VE GOT TO PICK UP."},
      {13, 13, "  THIS ONE MAKES MOMBAK GO BERSERK FOR A`  SHORT TIME. ENEMIES CAN BE EATEN."},
      {14, 15, "  THIS HASN'T GOT A FUNCTION YET"},
      {16, 16, "  JEWEL; THINGY YOU'VE GOT TO PICK UP.`  EXTRA POINTS FOR THIS ONE."},
      {17, 17, "  TELEPORTER .TELEPORTS EVERY CREATURE TO`  ANOTHER TELEPORTER."},
      {18, 18, "  DEADLY CROSS. SLOWLY FLICKERS. DON'T STEP`  ON THIS ONE IF IT LIGHTS UP."},
      {19, 20, "  MOMBAK CAN GO THROUGH THIS FILTER, BUT`  ENEMIES CAN'T"},
  };
  const platform::Framebuffer editorScreen = machine_.display;
  for (const BlockText& entry : table) {
    for (int16_t block = entry.first; block <= entry.last; ++block) {
      SCOPED_TRACE("block " + std::to_string(block));
      const platform::Framebuffer expected = Expected(block, entry.text + Tail);
      RightClickOnSelector(block);
      Mark();
      host_.Key(' ').Release();
      Run();
      EXPECT_TRUE(Same(DisplayAtMark(), expected));
      EXPECT_TRUE(Same(machine_.display, editorScreen));
    }
  }
}

TEST_F(BlockInfo, OnlyTheLeftButtonAloneOrAKeyClosesTheBox) {
  const platform::Framebuffer editorScreen = machine_.display;
  const platform::Framebuffer box = Expected(14, std::string("  THIS HASN'T GOT A FUNCTION YET") + Tail);
  // The right button held, released, both buttons together: still open.
  RightClickOnSelector(14);
  host_.Wait(20).Release().Wait(20).Press(3).Wait(20).Press(2).Wait(20);
  Mark();
  host_.Press(1).Release();
  Run();
  EXPECT_TRUE(Same(DisplayAtMark(), box));
  EXPECT_TRUE(Same(machine_.display, editorScreen));
}

TEST_F(BlockInfo, TheClosingKeyIsNoCommand) {
  RightClickOnSelector(5);
  host_.Release().Key('m');  // M would switch to placing creatures
  Run();
  EXPECT_EQ(editor_.state.mode, editor::PlacingMode::Blocks);
  EXPECT_EQ(machine_.keyboard.Queued(), 0u);
}

TEST_F(BlockInfo, TheClickThatClosesTheBoxPaintsNothing) {
  // The box covers the grid; the pointer goes over a cell under it and the
  // left button closes the box and stays down a while.
  editor_.state.currentBlock = 12;
  RightClickOnSelector(16);
  host_.Release().Move(100, 100).Press(1).Wait(30).Release().Wait(10);
  Run();
  EXPECT_EQ(editor_.state.level.field, LevelField{});
  EXPECT_EQ(editor_.state.currentBlock, 12);
}

// ---- block conversion ----

class Conversion : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    editor_.state.level.field.At(2, 2) = 5;
    editor_.state.level.field.At(30, 18) = 5;
    editor_.state.level.field.At(10, 10) = 16;
    before_ = editor_.state.level.field;
  }
  void Convert(const std::string& from, const std::string& to) {
    host_.Key('c').Text(from).Enter().Text(to).Enter();
    Run();
  }
  LevelField before_;
};

TEST_F(Conversion, AnAbsentBlockOrABlockIntoItselfChangesNothing) {
  for (const auto& [from, to] : {std::pair{"13", "2"}, std::pair{"5", "5"}}) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    Convert(from, to);
    EXPECT_EQ(editor_.state.level.field, before_);
    EXPECT_EQ(machine_.mode, platform::VideoMode::Graphics);
  }
}

TEST_F(Conversion, EmptyCellsBecomeItems) {
  editor_.state.mode = editor::PlacingMode::Creatures;
  Convert("0", "12");
  for (int row = FirstRow; row <= LastRow; ++row)
    for (int column = FirstColumn; column <= LastColumn; ++column) {
      const int16_t old = before_.At(column, row);
      ASSERT_EQ(editor_.state.level.field.At(column, row), old == 0 ? 12 : old) << column << ", " << row;
    }
  // Back on the editor screen in the mode it was in, the pointer shown.
  EXPECT_EQ(machine_.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(editor_.state.mode, editor::PlacingMode::Creatures);
  EXPECT_TRUE(machine_.mouse.Visible());
  EXPECT_EQ(editor_.state.level.creatures, CreatureTable{});
}

TEST_F(Conversion, NumbersWithoutAPictureAreAskedForAgain) {
  host_.Key('C').Text("21").Enter().Text("-1").Enter().Text("5").Enter().Text("300").Enter();
  Mark();
  host_.Text("18").Enter();
  Run();
  EXPECT_EQ(ModeAtMark(), platform::VideoMode::Text);
  const std::string refusal = "Block numbers go from 0 to 20; an empty line changes nothing.";
  const std::vector<std::string> expected = {
      "What's the number of the block that has to be changed? 21",
      refusal,
      "What's the number of the block that has to be changed? -1",
      refusal,
      "What's the number of the block that has to be changed? 5",
      "What's the number of the block to convert it in? 300",
      refusal,
      "What's the number of the block to convert it in?",
  };
  const auto rows = Rows();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + expected.size()), expected);

  EXPECT_EQ(editor_.state.level.field.At(2, 2), 18);
  EXPECT_EQ(editor_.state.level.field.At(30, 18), 18);
  EXPECT_EQ(editor_.state.level.field.At(10, 10), 16);
}

// An empty line or Escape at either prompt is the way out: nothing is
// converted, and the editor screen comes back.
TEST_F(Conversion, AnEmptyLineOrEscapeConvertsNothing) {
  const char* const ways[] = {"\r", "\x1b", "  \r", "12\x1b", "5\r\r", "5\r\x1b", "abc\r\r"};
  for (const char* way : ways) {
    SCOPED_TRACE(::testing::PrintToString(std::string(way)));
    const LevelField before = editor_.state.level.field;
    host_.Key('C').Text(way);
    Run();
    EXPECT_EQ(editor_.state.level.field, before);
    EXPECT_EQ(machine_.mode, platform::VideoMode::Graphics);
    EXPECT_EQ(editor_.state.mode, editor::PlacingMode::Blocks);
  }
  // And the editor goes on taking commands.
  host_.Key('M');
  Run();
  EXPECT_EQ(editor_.state.mode, editor::PlacingMode::Creatures);
}

// The menu reaches the three dialogues: the item's first prompt appears.
struct MenuCase {
  int downs;  // arrow presses from the first item
  const char* prompt;
};

TEST_F(DialogTest, MenuItemsOpenTheDialogues) {
  editor_.state.level.creatures.count = 1;
  editor_.state.level.creatures.Record(1) = {true, Mombak, 4, 4};
  for (const MenuCase& c :
       {MenuCase{1, "Enter level to load (no extension!)? "}, MenuCase{2, "Save field to file (no extension !) "},
        MenuCase{4, "What's the number of the block that has to be changed? "}}) {
    SCOPED_TRACE(c.prompt);
    host_.Click(20, 5);
    for (int i = 0; i < c.downs; ++i) host_.ExtendedKey(platform::scan::Down);
    host_.Enter();
    Mark();
    // Leave the dialogue the short way: an empty name and a key, or an
    // empty block number.
    if (c.downs == 4)
      host_.Enter();
    else
      host_.Enter().Wait(8).Key(' ');
    Run();
    EXPECT_EQ(ModeAtMark(), platform::VideoMode::Text);
    EXPECT_GE(RowStarting(c.prompt), 0);
    EXPECT_EQ(machine_.mode, platform::VideoMode::Graphics);
  }
}

}  // namespace
}  // namespace editor::testing
