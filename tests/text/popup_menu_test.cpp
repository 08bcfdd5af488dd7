/*
 * Runs text::PopupMenu against a scripted host and checks the item number it returns, the pixels
 * it leaves on the display and the state of the mouse. The script is queued before the call,
 * because PopupMenu polls until a key or a press ends it. Item numbers start at 1, and 0 means
 * nothing was chosen. Tests that run several cases build a fresh host and machine for each, so no
 * input or pointer position carries over.
 */
#include "text/popup_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/headless/headless_host.h"
#include "test_font.h"

namespace {

using platform::scan::Down;
using platform::scan::Up;

constexpr uint8_t Background = 99;
const std::string EditorMenu = "NEW     <N>`LOAD    <L>`SAVE    <S>`TEST    <T>`CHANGE  <X>`QUIT    <Q>`HELP    <H>";

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.mode = platform::VideoMode::Graphics;
    machine.mouse.Reset(true);  // the pointer starts at (160, 100), off the menu
    machine.mouse.Show();
    machine.display.fill(Background);
  }
  int16_t Open(const std::string& text = EditorMenu) { return text::PopupMenu(machine, font, 0, 10, text); }
  uint8_t At(int x, int y) const { return machine.display[y * platform::ScreenWidth + x]; }
  // The marker's cell for item i of a menu at (0, 10): glyph 16 fills it.
  bool MarkerOn(int item) const { return At(3, 12 + (item - 1) * 8) == 4 && At(8, 19 + (item - 1) * 8) == 4; }

  platform::HeadlessHost host;
  platform::Machine machine{host};
  text::Font font = text_test::MakeMarkFont(6, 8);
};

// The longest line is 12 with its separator, so the panel is (12 + 2) * 6 = 84 wide; seven items
// and a half line of 8 make it 60 high, from y = 10 to 70.
TEST_F(Menu, TheEditorsMenuIsARaisedPanelFromZeroTenToEightyFourSeventy) {
  host.Escape();
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(At(0, 10), 15);
  EXPECT_EQ(At(0, 69), 15);
  EXPECT_EQ(At(83, 10), 15);
  EXPECT_EQ(At(84, 10), 7);
  EXPECT_EQ(At(0, 70), 7);
  EXPECT_EQ(At(84, 70), 20);
  EXPECT_EQ(At(84, 40), 20);
  EXPECT_EQ(At(40, 70), 20);
  EXPECT_EQ(At(85, 40), Background);
  EXPECT_EQ(At(40, 71), Background);
  EXPECT_EQ(At(40, 9), Background);
}

TEST_F(Menu, ItemsStartAtTwelveAndMarkerStandsAtThree) {
  host.Escape();
  Open();
  for (int item = 1; item <= 7; ++item) {
    int y = 12 + (item - 1) * 8;
    EXPECT_EQ(At(12, y), 0) << "item " << item;
    EXPECT_EQ(At(18, y), 0) << "item " << item;
    EXPECT_EQ(At(11, y), 7) << "item " << item;
  }
  // A twelfth character would start at x = 78. Grey there shows that the separator is not drawn.
  EXPECT_EQ(At(12 + 6 * 11, 12), 7) << "eleven characters per item";
  EXPECT_TRUE(MarkerOn(1));
  EXPECT_EQ(At(2, 12), 7);
  EXPECT_EQ(At(9, 12), 7);
  EXPECT_EQ(At(3, 11), 7);
  EXPECT_FALSE(MarkerOn(2));
}

struct KeyCase {
  const char* what;
  std::function<void(platform::HeadlessHost&)> script;
  int16_t result;
};

// From item 1, six Downs reach 7 and the seventh wraps to 1. The letters in the item texts do not
// choose: after 'n' and 'q' the marker still stands on 1, so one Down gives 2.
TEST_F(Menu, KeysMoveTheMarkerWrappingAndEnterBlankOrEscapeEndIt) {
  const KeyCase cases[] = {
      {"Enter", [](auto& h) { h.Enter(); }, 1},
      {"blank", [](auto& h) { h.Key(' '); }, 1},
      {"Escape", [](auto& h) { h.Escape(); }, 0},
      {"down down blank", [](auto& h) { h.ExtendedKey(Down).ExtendedKey(Down).Key(' '); }, 3},
      {"up from the first wraps to the last", [](auto& h) { h.ExtendedKey(Up).Enter(); }, 7},
      {"down from the last wraps to the first",
       [](auto& h) {
         for (int i = 0; i < 7; ++i) h.ExtendedKey(Down);
         h.Enter();
       },
       1},
      {"down then up", [](auto& h) { h.ExtendedKey(Down).ExtendedKey(Up).Enter(); }, 1},
      {"other keys do nothing", [](auto& h) { h.Key('n').Key('q').Key('\t').ExtendedKey(Down).Enter(); }, 2},
      {"Escape after moving", [](auto& h) { h.ExtendedKey(Down).Escape(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::HeadlessHost caseHost;
    platform::Machine caseMachine(caseHost);
    caseMachine.mode = platform::VideoMode::Graphics;
    caseMachine.mouse.Reset(true);
    caseMachine.mouse.Show();
    c.script(caseHost);
    EXPECT_EQ(text::PopupMenu(caseMachine, font, 0, 10, EditorMenu), c.result);
  }
}

TEST_F(Menu, TheMarkerFollowsTheArrowsAndIsErasedInPanelGrey) {
  host.ExtendedKey(Up).Escape();
  Open();
  EXPECT_TRUE(MarkerOn(7));
  EXPECT_FALSE(MarkerOn(1));
  EXPECT_EQ(At(3, 12), 7);
  EXPECT_EQ(At(8, 19), 7);
}

TEST_F(Menu, AMenuLeftAloneKeepsPolling) {
  host.Wait(200);
  // Nothing in the script ends the menu, so the host's throw is what breaks the loop once the
  // waits are used up.
  EXPECT_THROW(Open(), platform::ScriptExhausted);
  EXPECT_GE(host.polls, 200u);
}

struct PressCase {
  int x, y;
  int16_t result;
};

// Item k takes rows 8k + 6 to 8k + 13, which is 2 rows below its drawn text: item 2 is drawn from
// y = 20 but chosen from y = 22. Item 1 is short by a row, since y = 14 still belongs to the top
// strip that chooses nothing.
TEST_F(Menu, APressInsideChoosesTheItemUnderThePointerAndOutsideChoosesNothing) {
  std::vector<PressCase> cases = {
      {1, 15, 1},   {83, 21, 1},  {40, 22, 2}, {40, 62, 7}, {83, 69, 7},  // the inside's far rows
      {0, 40, 0},   {84, 40, 0},                                          // the outline columns
      {40, 70, 0},                                                        // the bottom outline
      {40, 14, 0},  {40, 10, 0},                                          // the top H div 2 rows
      {100, 40, 0}, {40, 100, 0}, {319, 0, 0},
  };
  for (int k = 2; k <= 7; ++k) {
    cases.push_back({40, 8 * k + 6, static_cast<int16_t>(k)});
    cases.push_back({40, 8 * k + 13, static_cast<int16_t>(k)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "press at (" << c.x << ", " << c.y << ")");
    platform::HeadlessHost caseHost;
    platform::Machine caseMachine(caseHost);
    caseMachine.mode = platform::VideoMode::Graphics;
    caseMachine.mouse.Reset(true);
    caseMachine.mouse.Show();
    caseHost.Move(c.x, c.y).Press(1);
    EXPECT_EQ(text::PopupMenu(caseMachine, font, 0, 10, EditorMenu), c.result);
  }
}

// Row 40 lies in item 4. The call returns on the press itself, so a caller still finds the button
// down. Show is not called here, and the press counts all the same.
TEST_F(Menu, AnyButtonCountsAndTheMenuDoesNotWaitForTheRelease) {
  for (uint16_t buttons : {1, 2, 4}) {
    platform::HeadlessHost caseHost;
    platform::Machine caseMachine(caseHost);
    caseMachine.mode = platform::VideoMode::Graphics;
    caseMachine.mouse.Reset(true);
    caseHost.Move(40, 40).Press(buttons);
    EXPECT_EQ(text::PopupMenu(caseMachine, font, 0, 10, EditorMenu), 4) << "buttons " << buttons;
    EXPECT_EQ(caseMachine.mouse.Physical().buttons, buttons) << "still held on return";
  }
}

// Wait gives the menu polls to read one position before the next. Row 22 would be item 2, but x =
// 200 is right of the panel, so the marker stays on 4.
TEST_F(Menu, TheMarkerFollowsAnInsidePointerAndIgnoresAnOutsideOne) {
  host.Move(40, 45).Wait(4);   // item 4
  host.Move(200, 22).Wait(4);  // outside, level with item 2
  host.Enter();
  EXPECT_EQ(Open(), 4);
  EXPECT_TRUE(MarkerOn(4));
  EXPECT_FALSE(MarkerOn(1));
  EXPECT_FALSE(MarkerOn(2));
  EXPECT_TRUE(machine.mouse.Visible());
}

struct ArrowMoveCase {
  const char* what;
  int startY;
  uint8_t key;
  int item;
};

// After an arrow the pointer stands at y = 8k + 8, the third row of the new item k: 24 for item 2.
// The second Wait gives the menu polls in which a pointer left on the old item could pull the
// marker back.
TEST_F(Menu, AnArrowMovesAnInsidePointerOntoTheNewItem) {
  const ArrowMoveCase cases[] = {
      {"up from 3", 30, Up, 2},
      {"up from 1 wraps", 16, Up, 7},
      {"down from 7 wraps", 64, Down, 1},
      {"down from 4", 45, Down, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::HeadlessHost caseHost;
    platform::Machine caseMachine(caseHost);
    caseMachine.mode = platform::VideoMode::Graphics;
    caseMachine.mouse.Reset(true);
    caseMachine.mouse.Show();
    caseHost.Move(50, c.startY).Wait(4).ExtendedKey(c.key).Wait(4).Enter();
    EXPECT_EQ(text::PopupMenu(caseMachine, font, 0, 10, EditorMenu), c.item);
    EXPECT_EQ(caseMachine.mouse.Physical().y, 8 * c.item + 8);
    EXPECT_EQ(caseMachine.mouse.Physical().x, 100) << "x stays (driver counts two per pixel)";
    EXPECT_TRUE(caseMachine.mouse.Visible());
  }
}

TEST_F(Menu, AnArrowLeavesAnOutsidePointerWhereItIs) {
  host.Move(200, 40).Wait(4).ExtendedKey(Down).Wait(4).Enter();
  EXPECT_EQ(Open(), 2);
  EXPECT_EQ(machine.mouse.Physical().x, 400);
  EXPECT_EQ(machine.mouse.Physical().y, 40);
}

TEST_F(Menu, AButtonHeldWhenTheMenuOpensDoesNotCloseIt) {
  // The press on the MENU button at (30, 5), outside the menu, is still held.
  host.Move(30, 5).Press(1);
  // The move and the press must have happened before the menu opens, so that it meets a button
  // already down. Taken as a new press at (30, 5), it would return 0 instead of the 1 from Enter.
  machine.Poll();
  machine.Poll();
  machine.mouse.Read();
  host.Wait(20).Enter();
  EXPECT_EQ(Open(), 1);
}

TEST_F(Menu, AfterTheHeldButtonIsReleasedANewPressChooses) {
  const PressCase cases[] = {{40, 45, 4}, {40, 5, 0}, {84, 45, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "press at (" << c.x << ", " << c.y << ")");
    platform::HeadlessHost caseHost;
    platform::Machine caseMachine(caseHost);
    caseMachine.mode = platform::VideoMode::Graphics;
    caseMachine.mouse.Reset(true);
    caseMachine.mouse.Show();
    caseHost.Move(30, 5).Press(1);
    caseMachine.Poll();
    caseMachine.Poll();
    caseMachine.mouse.Read();
    caseHost.Wait(10).Release().Wait(10).Move(c.x, c.y).Wait(10).Press(1);
    EXPECT_EQ(text::PopupMenu(caseMachine, font, 0, 10, EditorMenu), c.result);
    // A result of 0 could also come from closing too early; a finished script shows that the menu
    // lasted until the last press.
    EXPECT_TRUE(caseHost.ScriptDone());
  }
}

TEST_F(Menu, AHeldButtonDraggedIntoTheMenuMovesTheMarkerButDoesNotChoose) {
  host.Move(30, 5).Press(1);
  machine.Poll();
  machine.Poll();
  machine.mouse.Read();
  // Had the held button counted, the menu would have ended on the way, before the pointer reached
  // this row.
  host.Move(40, 41).Wait(200).Enter();  // item 4, reached one pixel step per read
  EXPECT_EQ(Open(), 4);
}

TEST_F(Menu, ATextWithoutSeparatorsIsOneItem) {
  host.ExtendedKey(Up).ExtendedKey(Down).ExtendedKey(Down).Enter();
  EXPECT_EQ(Open("ITEM"), 1);
  // (4 + 2) x 6 = 36 wide, 1.5 x 8 = 12 high.
  EXPECT_EQ(At(36, 22), 20);
  EXPECT_EQ(At(36, 10), 7);
  EXPECT_EQ(At(0, 22), 7);
  EXPECT_EQ(At(37, 22), Background);
  EXPECT_EQ(At(36, 23), Background);
  EXPECT_TRUE(MarkerOn(1));
}

TEST_F(Menu, ATrailingSeparatorOpensNoEmptyItem) {
  // With an empty third item the two Downs would end on 3.
  host.ExtendedKey(Down).ExtendedKey(Down).Enter();  // 1 -> 2 -> back to 1
  EXPECT_EQ(Open("AB`CD`"), 1);
  // Two items: 2.5 x 8 = 20 high; the longest line "AB`" is 3, so 5 x 6 wide.
  EXPECT_EQ(At(30, 30), 20);
  EXPECT_EQ(At(30, 31), Background);
  EXPECT_EQ(At(31, 30), Background);
}

TEST_F(Menu, TheHeightIsRoundedHalfToEven) {
  struct Case {
    const char* text;
    int height;                                        // H = 5
  } cases[] = {{"A", 8}, {"A`B", 12}, {"A`B`C", 18}};  // 7.5 -> 8, 12.5 -> 12, 17.5 -> 18
  // An odd H is needed to get a half: the height is (items + 0.5) * H, a whole number when H = 8.
  // 12.5 going to 12 rules out rounding halves up.
  text::Font narrow = text_test::MakeMarkFont(6, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    platform::HeadlessHost caseHost;
    platform::Machine caseMachine(caseHost);
    caseMachine.mode = platform::VideoMode::Graphics;
    caseMachine.mouse.Reset(true);
    caseMachine.display.fill(Background);
    caseHost.Escape();
    text::PopupMenu(caseMachine, narrow, 0, 10, c.text);
    auto at = [&](int x, int y) { return caseMachine.display[y * 320 + x]; };
    EXPECT_EQ(at(5, 10 + c.height), 20);
    EXPECT_EQ(at(5, 11 + c.height), Background);
  }
}

TEST_F(Menu, AnEmptyTextReturnsAtOnceDrawingNothing) {
  platform::Framebuffer before = machine.display;
  EXPECT_EQ(Open(""), 0);
  // The return comes before the first poll, so an empty text needs no script.
  EXPECT_EQ(host.polls, 0u);
  EXPECT_EQ(machine.display, before);
}

// Notes whether the pointer was shown at each poll.
class WatchingHost : public platform::HeadlessHost {
 public:
  void Poll(platform::Machine& machine) override {
    // Looked at before the base call, so it is the state the menu left. The base call plays the
    // script; without it no input would reach the menu.
    if (!machine.mouse.Visible()) ++hiddenPolls;
    HeadlessHost::Poll(machine);
  }
  int hiddenPolls = 0;
};

TEST_F(Menu, ThePointerIsHiddenOnlyWhileTheMenuDraws) {
  WatchingHost watching;
  platform::Machine watched(watching);
  watched.mode = platform::VideoMode::Graphics;
  watched.mouse.Reset(true);
  watched.mouse.Show();
  // The steps take the marker from 1 to 4, 3, 2 and back to 3, each forcing a redraw; a hide must
  // be undone before the next poll.
  watching.Move(40, 45).Wait(3).Move(40, 30).Wait(3).ExtendedKey(Up).ExtendedKey(Down).Escape();
  text::PopupMenu(watched, font, 0, 10, EditorMenu);
  EXPECT_EQ(watching.hiddenPolls, 0);
  EXPECT_GT(watching.polls, 10u);
  EXPECT_EQ(watched.mouse.counter, 0);
}

}  // namespace
