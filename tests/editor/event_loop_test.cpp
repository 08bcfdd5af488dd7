// The regions of the screen at their edges, the menu, the mode switch and
// the key letters, as a user meets them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/keyboard.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

enum class Mode { Blocks, Creatures };
enum class Effect {
  Nothing,
  Paints,
  SelectsBlock,
  OpensMenu,
  SwitchesMode,
  SelectsCreature,
  PlacesCreature,
  ShowsInfo
};

struct RegionCase {
  const char* name;
  Mode mode;
  int x, y;
  uint16_t buttons;
  Effect effect;
  int value = 0;  // the block or creature selected
};

const char* EffectName(Effect effect) {
  switch (effect) {
    case Effect::Nothing:
      return "does nothing";
    case Effect::Paints:
      return "paints";
    case Effect::SelectsBlock:
      return "selects a block";
    case Effect::OpensMenu:
      return "opens the menu";
    case Effect::SwitchesMode:
      return "switches the mode";
    case Effect::SelectsCreature:
      return "selects a creature";
    case Effect::PlacesCreature:
      return "places a creature";
    case Effect::ShowsInfo:
      return "shows the block's information";
  }
  return "?";
}

void PrintTo(const RegionCase& c, std::ostream* os) {
  *os << c.name << ": buttons " << c.buttons << " at (" << c.x << ", " << c.y << ") placing "
      << (c.mode == Mode::Blocks ? "blocks" : "creatures") << " " << EffectName(c.effect);
  if (c.effect == Effect::SelectsBlock || c.effect == Effect::SelectsCreature) *os << " " << c.value;
}

class RegionTest : public EditorFixture, public testing::WithParamInterface<RegionCase> {};

TEST_P(RegionTest, AClickActsOnlyWhereItShould) {
  const RegionCase& c = GetParam();
  Start();
  if (c.mode == Mode::Creatures) host.Key('m');
  host.Move(250, 184);
  RunPasses();
  const editor::EditorState before = ed.state;
  const Screen screen = Visible();

  host.Click(c.x, c.y, c.buttons).Move(250, 184);
  RunPasses();
  const editor::EditorState& after = ed.state;

  EXPECT_EQ(after.level.field == before.level.field, c.effect != Effect::Paints);
  EXPECT_EQ(after.level.creatures == before.level.creatures, c.effect != Effect::PlacesCreature);
  EXPECT_EQ(after.mode == before.mode, c.effect != Effect::SwitchesMode);
  EXPECT_EQ(after.currentBlock, c.effect == Effect::SelectsBlock ? c.value : before.currentBlock);
  EXPECT_EQ(after.currentCreature, c.effect == Effect::SelectsCreature ? c.value : before.currentCreature);
  // The menu waits for a choice: the script ran out while it was open.
  bool menuShown = Pixel(84, 40) == 20 && Pixel(50, 69) == 7 && screen[40 * 320 + 84] != 20;
  EXPECT_EQ(menuShown, c.effect == Effect::OpensMenu);
  if (c.effect == Effect::Nothing) {
    EXPECT_EQ(Visible(), screen);
  }
  // The block information box waits with its top-left corner at (30, 60).
  bool infoShown = Pixel(30, 60) == 15 && Pixel(31, 61) == 7 && screen[60 * 320 + 30] != 15;
  EXPECT_EQ(infoShown, c.effect == Effect::ShowsInfo);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, RegionTest,
    testing::Values(RegionCase{"MenuAtX0", Mode::Blocks, 0, 0, 1, Effect::OpensMenu},
                    RegionCase{"MenuAtX65", Mode::Blocks, 65, 9, 1, Effect::OpensMenu},
                    RegionCase{"GapAtX66", Mode::Blocks, 66, 5, 1, Effect::Nothing},
                    RegionCase{"ModeAtX67", Mode::Blocks, 67, 5, 1, Effect::SwitchesMode},
                    RegionCase{"ModeAtX192", Mode::Blocks, 192, 9, 1, Effect::SwitchesMode},
                    RegionCase{"LabelAtX193", Mode::Blocks, 193, 5, 1, Effect::Nothing},
                    RegionCase{"LabelAtX300", Mode::Blocks, 300, 0, 1, Effect::Nothing},
                    RegionCase{"MenuRightButton", Mode::Blocks, 30, 5, 2, Effect::Nothing},
                    RegionCase{"MenuBothButtons", Mode::Blocks, 30, 5, 3, Effect::Nothing},
                    RegionCase{"ModeRightButton", Mode::Blocks, 100, 5, 2, Effect::Nothing},
                    RegionCase{"MenuInCreatureMode", Mode::Creatures, 10, 5, 1, Effect::OpensMenu},
                    RegionCase{"ModeInCreatureMode", Mode::Creatures, 150, 5, 1, Effect::SwitchesMode},
                    RegionCase{"GridTopLeft", Mode::Blocks, 10, 10, 1, Effect::Paints},
                    RegionCase{"GridBottomRight", Mode::Blocks, 299, 179, 1, Effect::Paints},
                    RegionCase{"LeftOfTheGrid", Mode::Blocks, 9, 100, 1, Effect::Nothing},
                    RegionCase{"RightOfTheGrid", Mode::Blocks, 300, 100, 1, Effect::Nothing},
                    RegionCase{"GridBothButtons", Mode::Blocks, 100, 100, 3, Effect::Nothing},
                    RegionCase{"BelowTheGridAtY180", Mode::Blocks, 100, 180, 1, Effect::Nothing},
                    RegionCase{"BelowTheGridAtY188", Mode::Blocks, 100, 188, 1, Effect::Nothing},
                    RegionCase{"BlockSelectorAtY189", Mode::Blocks, 100, 189, 1, Effect::SelectsBlock, 10},
                    RegionCase{"BlockSelectorAtX0", Mode::Blocks, 0, 199, 1, Effect::SelectsBlock, 0},
                    RegionCase{"BlockSelectorAtX209", Mode::Blocks, 209, 195, 1, Effect::SelectsBlock, 20},
                    RegionCase{"BlockSelectorAtX210", Mode::Blocks, 210, 195, 1, Effect::Nothing},
                    RegionCase{"BlockSelectorBothButtons", Mode::Blocks, 50, 195, 3, Effect::Nothing},
                    RegionCase{"BlockSelectorRightButton", Mode::Blocks, 209, 189, 2, Effect::ShowsInfo},
                    RegionCase{"BlockSelectorRightButtonAtX210", Mode::Blocks, 210, 189, 2, Effect::Nothing},
                    RegionCase{"CreatureGridTopLeft", Mode::Creatures, 10, 10, 1, Effect::PlacesCreature},
                    RegionCase{"CreatureGridBothButtons", Mode::Creatures, 100, 100, 3, Effect::Nothing},
                    RegionCase{"CreatureBelowTheGrid", Mode::Creatures, 100, 185, 1, Effect::Nothing},
                    RegionCase{"CreatureSelectorAtX0", Mode::Creatures, 0, 189, 1, Effect::SelectsCreature, 1},
                    RegionCase{"CreatureSelectorAtX69", Mode::Creatures, 69, 195, 1, Effect::SelectsCreature, 7},
                    RegionCase{"CreatureSelectorAtX70", Mode::Creatures, 70, 195, 1, Effect::Nothing},
                    RegionCase{"CreatureSelectorRightButton", Mode::Creatures, 30, 195, 2, Effect::Nothing},
                    RegionCase{"BlockSelectorInCreatureMode", Mode::Creatures, 150, 195, 1, Effect::Nothing}),
    [](const testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

class EventLoopTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Start();
  }
};

TEST_F(EventLoopTest, TheModeButtonSwitchesOnlyWhenReleased) {
  host.Move(120, 5).Press(1).Wait(50);
  RunPasses();  // the script runs out with the button still down
  EXPECT_EQ(ed.state.mode, editor::PlacingMode::Blocks);
}

TEST_F(EventLoopTest, TheModeButtonSwitchesAfterTheRelease) {
  host.Move(120, 5).Press(1).Wait(50).Release();
  RunPasses();
  EXPECT_EQ(ed.state.mode, editor::PlacingMode::Creatures);
  // The bar shows the seven creatures, the rest of its line stays black.
  auto mombak = ed.state.creatureImages.Picture(1, 1);
  EXPECT_EQ(Pixel(5, 195), mombak[4 + 6 * 10 + 5]);
  EXPECT_EQ(Pixel(100, 195), 0);
  EXPECT_EQ(Pixel(0, 189), 15);  // creature 1 is current
}

TEST_F(EventLoopTest, MSwitchesAtOnceBothWays) {
  host.Key('M');
  RunPasses();
  EXPECT_EQ(ed.state.mode, editor::PlacingMode::Creatures);
  host.Key('m');
  RunPasses();
  EXPECT_EQ(ed.state.mode, editor::PlacingMode::Blocks);
}

// Opens the menu with a click on MENU; the rest of the script chooses.
class MenuTest : public EventLoopTest {
 protected:
  void OpenMenu() { host.Click(30, 5).Wait(5); }
  // A little level, so that a put-back shows.
  void PaintSome() {
    for (int c = 2; c <= 12; ++c) ed.state.level.field.At(c, 3) = 16;
    ed.state.level.field.At(4, 2) = 0;
    editor::RedrawScreen(ed);
    host.Move(250, 184);
    RunPasses();
  }
};

TEST_F(MenuTest, NewChosenWithTheMousePutsTheAreaBackAndPaintsNoStrayCell) {
  PaintSome();
  OpenMenu();
  // Item 1 lies over grid cell (4, 2); the press that chose it is held a
  // while and must not paint there when the menu has gone.
  host.Move(30, 18).Press(1).Wait(40).Release().Wait(5).Move(250, 184);
  RunPasses();
  for (int16_t cell : ed.state.level.field.cells()) ASSERT_EQ(cell, 0);
  for (int row = 2; row <= 8; ++row)
    for (int column = 2; column <= 10; ++column) ASSERT_TRUE(CellShowsBlock(column, row, 0)) << column << "," << row;
}

TEST_F(MenuTest, LeavingTheMenuPutsTheAreaBack) {
  struct Leave {
    const char* name;
    void (*script)(platform::HeadlessHost&);
  };
  const Leave ways[] = {
      {"Escape", [](platform::HeadlessHost& h) { h.Escape(); }},
      // A press outside the menu, over the grid: nothing is painted there.
      {"PressOutside", [](platform::HeadlessHost& h) { h.Move(200, 100).Press(1).Wait(30).Release().Wait(5); }},
      {"PressOnTheOutline", [](platform::HeadlessHost& h) { h.Move(84, 40).Press(1).Wait(30).Release(); }},
  };
  PaintSome();
  for (const Leave& way : ways) {
    SCOPED_TRACE(way.name);
    const level::LevelField field = ed.state.level.field;
    const Screen screen = Visible();
    OpenMenu();
    way.script(host);
    host.Move(250, 184);
    RunPasses();
    EXPECT_EQ(ed.state.level.field, field);
    EXPECT_EQ(Visible(), screen);
  }
}

TEST_F(MenuTest, ChangePutsTheAreaBack) {
  PaintSome();
  const Screen screen = Visible();
  OpenMenu();
  // Item 5, then block 0 converted into itself, so the grid stays.
  host.Move(30, 50).Press(1).Release().Move(250, 184).Text("0\r0\r");
  RunPasses();
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(Visible(), screen);
}

TEST_F(MenuTest, ChangeChosenWithTheMouseConvertsAndPaintsNoStrayCell) {
  PaintSome();
  OpenMenu();
  // Item 5 lies over grid cell (4, 6); the press is held a while.
  host.Move(30, 50).Press(1).Wait(40).Release().Wait(5).Text("16\r").Text("13\r").Wait(5);
  RunPasses();
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  for (int row = 2; row <= 18; ++row)
    for (int column = 2; column <= 30; ++column)
      ASSERT_EQ(ed.state.level.field.At(column, row), row == 3 && column <= 12 ? 13 : 0) << column << "," << row;
  EXPECT_TRUE(CellShowsBlock(5, 3, 13));
}

TEST_F(MenuTest, ItemsChosenWithTheKeyboard) {
  PaintSome();
  OpenMenu();
  // Down three times to TEST, then Enter: the test view stays open.
  host.ExtendedKey(platform::scan::Down).ExtendedKey(platform::scan::Down).ExtendedKey(platform::scan::Down).Enter();
  RunPasses();
  EXPECT_EQ(Pixel(5, 5), 24);
  EXPECT_EQ(Pixel(305, 195), 24);
}

TEST_F(MenuTest, QuitChosenWithTheMouseEndsWithStatusZero) {
  OpenMenu();
  host.Move(30, 58).Press(1).Release();  // item 6
  EXPECT_EQ(ExitStatusOfPasses(), 0);
  EXPECT_EQ(machine.mode, platform::VideoMode::Text);
}

enum class KeyEffect { Nothing, SwitchesMode, EmptiesGrid, TestView, Quits, Help, TextDialogue, SaveRefused };

struct KeyCase {
  char key;
  KeyEffect effect;
};

const char* KeyEffectName(KeyEffect effect) {
  switch (effect) {
    case KeyEffect::Nothing:
      return "Nothing";
    case KeyEffect::SwitchesMode:
      return "SwitchesMode";
    case KeyEffect::EmptiesGrid:
      return "EmptiesGrid";
    case KeyEffect::TestView:
      return "TestView";
    case KeyEffect::Quits:
      return "Quits";
    case KeyEffect::Help:
      return "Help";
    case KeyEffect::TextDialogue:
      return "TextDialogue";
    case KeyEffect::SaveRefused:
      return "SaveRefused";
  }
  return "?";
}

void PrintTo(const KeyCase& c, std::ostream* os) { *os << "key '" << c.key << "': " << KeyEffectName(c.effect); }

// The key as typed, then what it does: m_SwitchesMode, M_SwitchesMode,
// Space_Nothing.
std::string KeyCaseName(const testing::TestParamInfo<KeyCase>& info) {
  const KeyCase& c = info.param;
  return (c.key == ' ' ? std::string("Space") : std::string(1, c.key)) + "_" + KeyEffectName(c.effect);
}

class KeyTest : public EventLoopTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, LettersWorkInBothCases) {
  const KeyCase& c = GetParam();
  ed.state.level.field.At(10, 10) = 12;
  editor::RedrawScreen(ed);
  host.Move(250, 184);
  RunPasses();
  const Screen screen = Visible();
  host.Key(c.key);
  if (c.effect == KeyEffect::Help || c.effect == KeyEffect::TextDialogue) host.Wait(5);
  const uint32_t bells = machine.bellCount;
  EXPECT_EQ(ExitStatusOfPasses(), c.effect == KeyEffect::Quits ? 0 : -1);
  EXPECT_EQ(ed.state.mode,
            c.effect == KeyEffect::SwitchesMode ? editor::PlacingMode::Creatures : editor::PlacingMode::Blocks);
  EXPECT_EQ(ed.state.level.field.At(10, 10), c.effect == KeyEffect::EmptiesGrid ? 0 : 12);
  bool textScreen = machine.mode == platform::VideoMode::Text;
  EXPECT_EQ(textScreen,
            c.effect == KeyEffect::Quits || c.effect == KeyEffect::Help || c.effect == KeyEffect::TextDialogue);
  // Saving without a MOMBAK is refused on the editor screen, with the bell.
  EXPECT_EQ(machine.bellCount, bells + (c.effect == KeyEffect::SaveRefused ? 1 : 0));
  if (c.effect == KeyEffect::TestView) {
    EXPECT_EQ(Pixel(5, 5), 24);
  }
  if (c.effect == KeyEffect::Nothing) {
    EXPECT_EQ(Visible(), screen);
  }
}

INSTANTIATE_TEST_SUITE_P(Letters, KeyTest,
                         testing::Values(KeyCase{'m', KeyEffect::SwitchesMode}, KeyCase{'M', KeyEffect::SwitchesMode},
                                         KeyCase{'n', KeyEffect::EmptiesGrid}, KeyCase{'N', KeyEffect::EmptiesGrid},
                                         KeyCase{'t', KeyEffect::TestView}, KeyCase{'T', KeyEffect::TestView},
                                         KeyCase{'q', KeyEffect::Quits}, KeyCase{'Q', KeyEffect::Quits},
                                         KeyCase{'h', KeyEffect::Help}, KeyCase{'H', KeyEffect::Help},
                                         KeyCase{'x', KeyEffect::Nothing}, KeyCase{'X', KeyEffect::Nothing},
                                         KeyCase{'z', KeyEffect::Nothing}, KeyCase{' ', KeyEffect::Nothing},
                                         KeyCase{'c', KeyEffect::TextDialogue}, KeyCase{'C', KeyEffect::TextDialogue},
                                         KeyCase{'l', KeyEffect::TextDialogue}, KeyCase{'L', KeyEffect::TextDialogue},
                                         KeyCase{'s', KeyEffect::SaveRefused}, KeyCase{'S', KeyEffect::SaveRefused}),
                         KeyCaseName);

TEST_F(EventLoopTest, AnExtendedKeyMatchesNoLetter) {
  ed.state.level.field.At(10, 10) = 12;
  editor::RedrawScreen(ed);
  RunPasses();
  const Screen screen = Visible();
  // The scan code of Right arrow is the character code of M, that of Page
  // Up the code of I: neither key is M or a command.
  host.ExtendedKey(platform::scan::Right).ExtendedKey(platform::scan::PageUp).ExtendedKey(platform::scan::F1);
  RunPasses();
  EXPECT_EQ(ed.state.mode, editor::PlacingMode::Blocks);
  EXPECT_EQ(ed.state.level.field.At(10, 10), 12);
  EXPECT_EQ(Visible(), screen);
}

TEST_F(EventLoopTest, BTakesABlockNumber) {
  host.Key('b').Text("17\r");
  RunPasses();
  EXPECT_EQ(ed.state.currentBlock, 17);
  EXPECT_EQ(Pixel(170, 189), 15);
  EXPECT_EQ(Pixel(10, 189), 7);
  host.Key('B').Text("0\r");
  RunPasses();
  EXPECT_EQ(ed.state.currentBlock, 0);
}

// The way out of B: an empty line or Escape keeps the current block, also
// when a stray B in a burst of keys has opened the prompt.
TEST_F(EventLoopTest, BLeavesAtAnEmptyLineOrEscapeKeepingTheBlock) {
  for (const char* way : {"\r", "\x1b", " \r", "7\x1b", "mq\r\x1b", "999\r\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(way)));
    host.Key('b').Text("5\r");
    RunPasses();
    ASSERT_EQ(ed.state.currentBlock, 5);
    host.Key('b').Text(way).Key('m');
    RunPasses();
    EXPECT_EQ(ed.state.currentBlock, 5);
    EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
    EXPECT_EQ(ed.state.mode, editor::PlacingMode::Creatures) << "the next key is a command again";
    host.Key('m');
    RunPasses();
  }
}

TEST_F(EventLoopTest, BRefusesANumberWithoutAPicture) {
  host.Key('b').Text("21\r");
  RunPasses();  // asked again: the script runs out at the prompt
  EXPECT_EQ(ed.state.currentBlock, 1);
  // The refusal takes one line of the 40-column screen: the prompt comes
  // again on the third row.
  EXPECT_EQ(machine.text.cursorRow, 2);
  EXPECT_EQ(machine.text.cursorColumn, 25);
  host.Key('b').Text("-1\r").Text("300\r").Text("abc\r").Text("20\r");
  RunPasses();
  EXPECT_EQ(ed.state.currentBlock, 20);
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(Pixel(200, 189), 15);
}

// A box that waits for a key reads no mouse: the clicks made while it is up
// do nothing, now or after the key. Before the fix they were kept and
// replayed: the second click chose the jellyfish (creature 3) or block 3 and
// the third put it on a wall.
struct WaitingBoxCase {
  const char* name;
  bool creatures;      // placing creatures, a MOMBAK at (4, 4)
  char opening;        // the key that opens the box, or 0 for a click on (9, 9)
  std::string ending;  // what is typed to end it
  int16_t block;       // the current block afterwards
};

void PrintTo(const WaitingBoxCase& c, std::ostream* os) { *os << c.name; }

class WaitingBoxTest : public EventLoopTest, public testing::WithParamInterface<WaitingBoxCase> {};

TEST_P(WaitingBoxTest, ClicksMadeWhileItWaitsDoNothing) {
  const WaitingBoxCase& c = GetParam();
  ed.state.level.field.At(12, 12) = 1;  // a wall
  if (c.creatures) {
    host.Key('m');
    RunPasses();
    ed.state.level.creatures.count = 1;
    ed.state.level.creatures.Record(1) = {true, 1, 4, 4};
  }
  editor::RedrawScreen(ed);
  const level::Level before = ed.state.level;
  if (c.opening != 0)
    host.Key(c.opening);
  else
    ClickAt(CellCentre(9, 9));
  host.Wait(10);
  ClickAt({25, 194});
  host.Wait(5);
  ClickAt(CellCentre(12, 12));
  host.Wait(5).Move(25, 194).Press(1);  // held as the box ends
  host.Text(c.ending).Wait(5).Release();
  RunPasses();
  ASSERT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(ed.state.level.field.At(12, 12), 1) << "the wall stays";
  EXPECT_TRUE(ed.state.level == before) << "the level changed";
  EXPECT_EQ(ed.state.currentCreature, 1);
  EXPECT_EQ(ed.state.currentBlock, c.block);
  const Screen shown = Visible();
  editor::RedrawScreen(ed);
  EXPECT_TRUE(shown == Visible()) << "the screen is not the state's";
}

INSTANTIATE_TEST_SUITE_P(Boxes, WaitingBoxTest,
                         testing::Values(WaitingBoxCase{"SecondMombak", true, 0, "z", 1},
                                         WaitingBoxCase{"SaveWithoutMombak", false, 's', "z", 1},
                                         WaitingBoxCase{"BlockNumber", false, 'b', "5\r", 5}),
                         [](const testing::TestParamInfo<WaitingBoxCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace editortest
