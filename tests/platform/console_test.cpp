/*
 * Drives the console calls for modes, printing, line input and key reading on a Machine and reads
 * the result back from its text rows or display pixels. Keys come from a script on the headless
 * host, filled before the call that waits for them. A wait that outlasts the script throws
 * ScriptExhausted, so a line without its Enter ends the test instead of hanging it. Some key tests
 * put words straight into the keyboard buffer, to tell queued keys from new presses.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/builtin_font.h"
#include "platform/headless/headless_host.h"

namespace platform {
// Keys in the messages of failed checks.
inline void PrintTo(const KeyPress& key, std::ostream* out) {
  *out << "{character " << int(static_cast<uint8_t>(key.character)) << ", scan code " << int(key.scanCode) << "}";
}
}  // namespace platform

namespace {

using platform::KeyPress;
using platform::LineEnd;
using platform::QuestionMark;
namespace scan = platform::scan;

// GoogleTest builds a new fixture for each test, so screen, script and bell count start afresh.
// Rows and columns given to the helpers count from 0, while SetTextCursor counts from 1.
class ConsoleTest : public testing::Test {
 protected:
  // Trailing blanks of a text row dropped, for readable comparisons.
  std::string Row(int row) const {
    std::string s = machine.text.Row(row);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole string
    // is erased and the result is "".
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  int CountRowsEqualTo(const std::string& text) const {
    int n = 0;
    for (int r = 0; r < platform::TextRows; ++r) n += Row(r) == text;
    return n;
  }
  // The 64 pixels of the 8 x 8 cell at (row, column) of the graphics screen.
  std::vector<uint8_t> Cell(int row, int column) const {
    std::vector<uint8_t> pixels;
    // Pixels are gathered row by row, the order Glyph uses too, so the two vectors compare
    // directly. Cell (2, 4) starts at 16 * 320 + 32 = 5152.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels.push_back(machine.display[(row * 8 + y) * 320 + column * 8 + x]);
    return pixels;
  }
  // What a glyph of the built-in font looks like in colour 15 on colour 0.
  static std::vector<uint8_t> Glyph(char character) {
    // The font holds 8 bytes per character, one per pixel row, with the highest bit leftmost. The
    // cast keeps codes above 127 from becoming negative indexes where char is signed.
    const auto& font = platform::BuiltinFont();
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        pixels.push_back(font[static_cast<uint8_t>(character) * 8 + y] & (0x80 >> x) ? 15 : 0);
    return pixels;
  }
  uint8_t Pixel(int x, int y) const { return machine.display[y * 320 + x]; }

  platform::HeadlessHost host;
  platform::Machine machine{host};
};

// ---- modes, printing, cursor ----

TEST_F(ConsoleTest, ModeSwitchesClearResetThePaletteAndHomeTheCursor) {
  platform::SetTextMode(machine);
  platform::PrintText(machine, "hello", LineEnd::Yes);
  machine.palette[1] = {1, 1, 1};
  platform::SetGraphicsMode(machine);
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(machine.palette, platform::DefaultPalette());
  EXPECT_EQ(Row(0), "");
  EXPECT_EQ(machine.text.cursorRow, 0);
  EXPECT_EQ(machine.text.cursorColumn, 0);
  machine.display[500] = 4;
  platform::SetTextMode(machine);
  EXPECT_EQ(machine.mode, platform::VideoMode::Text);
  EXPECT_EQ(machine.display[500], 0);
}

TEST_F(ConsoleTest, PrintTextWithAndWithoutLineEnd) {
  platform::SetTextMode(machine);
  platform::PrintText(machine, "one ", LineEnd::No);
  platform::PrintText(machine, "two", LineEnd::Yes);
  platform::PrintText(machine, "three", LineEnd::No);
  EXPECT_EQ(Row(0), "one two");
  EXPECT_EQ(Row(1), "three");
  EXPECT_EQ(machine.text.cursorRow, 1);
  EXPECT_EQ(machine.text.cursorColumn, 5);
}

TEST_F(ConsoleTest, TextWrapsAtColumn80AndScrollsAtTheBottom) {
  platform::SetTextMode(machine);
  platform::SetTextCursor(machine, 2, 1);
  platform::PrintText(machine, "second row", LineEnd::No);
  // This is row 24, column 74 counted from 0. Six letters fill columns 74 to 79, the seventh needs
  // a new row and scrolls the screen, so "abcdef" moves up to row 23 and the cursor ends after
  // "ghij" at column 4.
  platform::SetTextCursor(machine, 25, 75);
  platform::PrintText(machine, "abcdefghij", LineEnd::No);
  EXPECT_EQ(Row(0), "second row");
  EXPECT_EQ(machine.text.Row(23).substr(74), "abcdef");
  EXPECT_EQ(Row(24), "ghij");
  EXPECT_EQ(machine.text.cursorRow, 24);
  EXPECT_EQ(machine.text.cursorColumn, 4);
}

TEST_F(ConsoleTest, SetTextCursorCountsFromOneAndStaysOnTheScreenOfTheMode) {
  struct Case {
    platform::VideoMode mode;
    int row, column, wantRow, wantColumn;
  };
  // Values off the screen go to the nearest edge: 0 and -3 to the first row and column, 200 to
  // column 79. The width depends on the mode, so column 41 in graphics mode becomes 39, the last
  // of 40.
  const Case cases[] = {
      {platform::VideoMode::Text, 1, 1, 0, 0},       {platform::VideoMode::Text, 25, 80, 24, 79},
      {platform::VideoMode::Text, 0, -3, 0, 0},      {platform::VideoMode::Text, 99, 200, 24, 79},
      {platform::VideoMode::Graphics, 3, 40, 2, 39}, {platform::VideoMode::Graphics, 30, 41, 24, 39},
  };
  for (const Case& c : cases) {
    machine.SetMode(c.mode);
    platform::SetTextCursor(machine, c.row, c.column);
    EXPECT_EQ(machine.text.cursorRow, c.wantRow) << c.row << "," << c.column;
    EXPECT_EQ(machine.text.cursorColumn, c.wantColumn) << c.row << "," << c.column;
  }
}

TEST_F(ConsoleTest, GraphicsTextIsDrawnInCellsOverAClearedBackground) {
  platform::SetGraphicsMode(machine);
  // The fill colour 7 is neither of the glyph colours, so a cell that was drawn, even its blank
  // part, differs from one that was not.
  std::fill(machine.display.begin(), machine.display.begin() + platform::VisibleBytes, 7);
  platform::SetTextCursor(machine, 3, 5);
  platform::PrintText(machine, "AB", LineEnd::No);
  EXPECT_EQ(Cell(2, 4), Glyph('A'));
  EXPECT_EQ(Cell(2, 5), Glyph('B'));
  EXPECT_EQ(Cell(2, 3), std::vector<uint8_t>(64, 7));
  EXPECT_EQ(Cell(2, 6), std::vector<uint8_t>(64, 7));
  EXPECT_EQ(Cell(1, 4), std::vector<uint8_t>(64, 7));
  EXPECT_EQ(Cell(3, 4), std::vector<uint8_t>(64, 7));
  EXPECT_EQ(machine.text.cursorRow, 2);
  EXPECT_EQ(machine.text.cursorColumn, 6);
  EXPECT_EQ(Row(2), "") << "graphics text stays out of the text screen";
}

TEST_F(ConsoleTest, GraphicsTextWrapsAt40ColumnsAndScrollsTheDisplay) {
  platform::SetGraphicsMode(machine);
  std::fill(machine.display.begin() + 8 * 320, machine.display.begin() + 16 * 320, 3);  // cell row 1
  // 320 * 200 = 64000 is the first byte after the visible screen; the scroll must not move or
  // clear it.
  machine.display[64000] = 9;                                                           // past the visible screen
  platform::SetTextCursor(machine, 25, 40);
  platform::PrintText(machine, "xy", LineEnd::No);
  // "x" went into the last cell, the wrap scrolled everything up a row.
  EXPECT_EQ(Cell(0, 0), std::vector<uint8_t>(64, 3));
  EXPECT_EQ(Cell(23, 39), Glyph('x'));
  EXPECT_EQ(Cell(24, 0), Glyph('y'));
  // y 196 lies in cell row 24, which the scroll has to fill with colour 0; only its column 0 has
  // been printed on since.
  EXPECT_EQ(Pixel(100, 196), 0);
  EXPECT_EQ(machine.display[64000], 9);
  EXPECT_EQ(machine.text.cursorRow, 24);
  EXPECT_EQ(machine.text.cursorColumn, 1);
}

// ---- line input ----

TEST_F(ConsoleTest, InputLineEchoesErasesWithBackspaceAndEndsAtEnter) {
  platform::SetTextMode(machine);
  host.Text("abx").Key('\b').Text("c").Enter();
  EXPECT_EQ(platform::InputLine(machine, "Name", QuestionMark::Yes), "abc");
  EXPECT_EQ(Row(0), "Name? abc");
  EXPECT_EQ(machine.text.cursorRow, 1);
  EXPECT_EQ(machine.text.cursorColumn, 0);
}

TEST_F(ConsoleTest, InputLineWithoutQuestionMarkShowsThePromptAlone) {
  platform::SetTextMode(machine);
  host.Text("lev").Enter();
  EXPECT_EQ(platform::InputLine(machine, "Save field to file (no extension !) ", QuestionMark::No), "lev");
  EXPECT_EQ(Row(0), "Save field to file (no extension !) lev");
}

TEST_F(ConsoleTest, InputLineIgnoresTabAndExtendedKeys) {
  platform::SetTextMode(machine);
  // The first backspace arrives with nothing typed: it must not eat into the prompt, and like the
  // other ignored keys it rings no bell.
  host.Key('\b').Text("a").ExtendedKey(scan::Left).ExtendedKey(scan::F1).Key('\t').Text("b").Enter();
  EXPECT_EQ(platform::InputLine(machine, "P", QuestionMark::No), "ab");
  EXPECT_EQ(Row(0), "Pab");
  EXPECT_EQ(machine.bellCount, 0u);
}

// Escape is the way out of any prompt: the line ends empty, and what was
// typed leaves the screen too; the next line is read afresh.
TEST_F(ConsoleTest, InputLineEscapeEndsTheLineEmpty) {
  for (const auto mode : {platform::VideoMode::Text, platform::VideoMode::Graphics}) {
    SCOPED_TRACE(mode == platform::VideoMode::Text ? "text screen" : "graphics screen");
    machine.SetMode(mode);
    platform::SetTextCursor(machine, 1, 1);
    // Both lines are scripted at once, so the first call has to stop at Escape and leave "xy" for
    // the second.
    host.Text("abc").Escape().Text("xy").Enter();
    EXPECT_EQ(platform::InputLine(machine, "P:", QuestionMark::No), "");
    EXPECT_EQ(machine.text.cursorRow, 1);
    EXPECT_EQ(machine.text.cursorColumn, 0);
    EXPECT_EQ(platform::InputLine(machine, "Q:", QuestionMark::No), "xy");
    if (mode == platform::VideoMode::Text) {
      EXPECT_EQ(Row(0), "P:");
      EXPECT_EQ(Row(1), "Q:xy");
    } else {
      EXPECT_EQ(Cell(0, 2), Glyph(' '));
      EXPECT_EQ(Cell(1, 2), Glyph('x'));
    }
  }
}

TEST_F(ConsoleTest, InputLineTakesAtMostTheLengthAskedFor) {
  platform::SetTextMode(machine);
  // Room for 4: "abcd" is taken, e and f ring the bell, backspace frees one place for x, then y
  // and z ring it again. That makes 4 bells and "abcx".
  host.Text("abcdef").Key('\b').Text("xyz").Enter();
  EXPECT_EQ(platform::InputLine(machine, "P", QuestionMark::No, 4), "abcx");
  EXPECT_EQ(Row(0), "Pabcx");
  EXPECT_EQ(machine.bellCount, 4u);
}

TEST_F(ConsoleTest, InputLineStopsAtTheEndOfTheRowWithTheBell) {
  platform::SetTextMode(machine);
  // The prompt fills 75 of the 80 columns, so 0 to 3 are taken and 4 to 9 are refused with 6
  // bells. Backspace removes the 3 and Z takes its place.
  host.Text("0123456789").Key('\b').Text("Z").Enter();
  std::string prompt(75, '.');
  // Columns 76..79 hold 4 characters; the last column stays for the cursor.
  EXPECT_EQ(platform::InputLine(machine, prompt, QuestionMark::No), "012Z");
  EXPECT_EQ(Row(0), prompt + "012Z");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(machine.bellCount, 6u);
}

TEST_F(ConsoleTest, InputLineOnTheGraphicsScreenEchoesAndErasesCells) {
  platform::SetGraphicsMode(machine);
  std::fill(machine.display.begin(), machine.display.begin() + platform::VisibleBytes, 7);
  platform::SetTextCursor(machine, 1, 1);
  host.Text("12").Key('\b').Enter();
  EXPECT_EQ(platform::InputLine(machine, "N:", QuestionMark::No), "1");
  EXPECT_EQ(Cell(0, 0), Glyph('N'));
  EXPECT_EQ(Cell(0, 2), Glyph('1'));
  EXPECT_EQ(Cell(0, 3), Glyph(' ')) << "the erased character's cell is blanked";
  EXPECT_EQ(Cell(0, 4), std::vector<uint8_t>(64, 7));
  EXPECT_EQ(machine.text.cursorRow, 1);
}

TEST_F(ConsoleTest, InputLineOnTheGraphicsScreenShowsWhereTheNextCharacterGoes) {
  platform::SetGraphicsMode(machine);
  std::fill(machine.display.begin(), machine.display.begin() + platform::VisibleBytes, 7);
  platform::SetTextCursor(machine, 1, 1);
  // What the screen shows while the prompt waits after "N:1" is typed.
  std::vector<uint8_t> waiting, after;
  // The refill runs when the scripted keys are used up, which is while InputLine waits for the
  // next one, so it sees the screen in mid-prompt. It acts only while waiting is empty, so the
  // snapshot is taken and the rest typed just once.
  host.Text("1").SetRefill([&](platform::HeadlessHost& h) {
    if (waiting.empty()) {
      waiting = Cell(0, 3);
      after = Cell(0, 4);
      h.Text("2").Enter();
    }
  });
  EXPECT_EQ(platform::InputLine(machine, "N:", QuestionMark::No), "12");
  std::vector<uint8_t> cursor = Glyph('_');
  // The cursor is laid over the cell: its set pixels are 15, and the others keep the background 7
  // where printed text would leave 0.
  for (auto& pixel : cursor) pixel = pixel == 15 ? 15 : 7;
  EXPECT_EQ(waiting, cursor) << "an underline over the next cell";
  EXPECT_EQ(after, std::vector<uint8_t>(64, 7));
  EXPECT_EQ(Cell(0, 3), Glyph('2'));
  EXPECT_EQ(Cell(0, 4), std::vector<uint8_t>(64, 7)) << "the cursor leaves nothing behind";
}

TEST_F(ConsoleTest, InputLineLetsScriptExhaustionThrough) {
  // No Enter follows, so InputLine waits past the end of the script. It has to let the exception
  // out and not return "ab".
  host.Text("ab");
  EXPECT_THROW(platform::InputLine(machine, "?", QuestionMark::No), platform::ScriptExhausted);
}

TEST_F(ConsoleTest, InputNumberAsksAgainUntilTheLineIsA16BitNumber) {
  platform::SetTextMode(machine);
  // Each refused line takes two rows, the prompt and the message. The five refused prompts stand
  // on rows 0, 2, 4, 6 and 8, and the accepted one on row 10.
  const std::string refused[] = {"", "abc", "12a", "32768", "-32769"};
  for (const auto& line : refused) host.Text(line).Enter();
  host.Text(" 7 ").Enter();
  EXPECT_EQ(platform::InputNumber(machine, "Number", QuestionMark::Yes), 7);
  EXPECT_EQ(CountRowsEqualTo("Type a whole number, -32768 to 32767."), 5);
  EXPECT_EQ(Row(0), "Number?");
  EXPECT_EQ(Row(2), "Number? abc");
  EXPECT_EQ(Row(10), "Number?  7");
  EXPECT_EQ(Row(11), "");
}

TEST(ParseInt16, AcceptsOnlyASignedWholeNumberInRange) {
  struct Case {
    const char* line;
    bool accepted;
    int16_t value;
  };
  // Blanks around the number are accepted but a tab is not, and one sign may stand directly before
  // the digits. The 20-digit line does not fit 64 bits either, and must be refused all the same.
  const Case cases[] = {
      {"", false, 0},       {"abc", false, 0},        {"12a", false, 0}, {"32768", false, 0},
      {"-32769", false, 0}, {"+", false, 0},          {"-", false, 0},   {"- 5", false, 0},
      {"5 5", false, 0},    {"1.5", false, 0},        {"++1", false, 0}, {"99999999999999999999", false, 0},
      {" 7 ", true, 7},     {"-32768", true, -32768}, {"+5", true, 5},   {"32767", true, 32767},
      {"0", true, 0},       {"-0", true, 0},          {"007", true, 7},  {" -3  ", true, -3},
      {"\t3", false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<int16_t> value = platform::ParseInt16(c.line);
    EXPECT_EQ(value.has_value(), c.accepted) << '"' << c.line << '"';
    if (c.accepted && value) {
      EXPECT_EQ(*value, c.value) << '"' << c.line << '"';
    }
  }
}

// ---- keys ----

TEST_F(ConsoleTest, KeyReadsGiveTheCharacterOrAnExtendedKeyWithItsScanCode) {
  struct Case {
    const char* what;
    uint8_t character, scanCode;  // the key word in the buffer
    KeyPress key;
    bool extended;
  };
  // 0xE9 with scan code 0 is an ordinary character, so a high code alone does not make a key
  // extended. 0xE0 with the scan code of an arrow does, and is given back as character 0.
  const Case cases[] = {
      {"letter", 'n', scan::N, {'n', scan::N}, false},
      {"capital", 'Q', scan::Q, {'Q', scan::Q}, false},
      {"Enter", '\r', scan::Enter, {'\r', scan::Enter}, false},
      {"Escape", 27, scan::Escape, {'\x1b', scan::Escape}, false},
      {"blank", ' ', scan::Space, {' ', scan::Space}, false},
      {"a code above 127", 0xE9, 0, {'\xE9', 0}, false},
      {"F1", 0, scan::F1, {0, scan::F1}, true},
      {"up", 0, scan::Up, {0, scan::Up}, true},
      {"down", 0, scan::Down, {0, scan::Down}, true},
      // The separate arrow keys of an enhanced keyboard put 0xE0 where the
      // others put 0.
      {"the separate up arrow", 0xE0, scan::Up, {0, scan::Up}, true},
  };
  EXPECT_EQ(platform::ReadKeyNoWait(machine), std::nullopt);
  for (const Case& c : cases) machine.keyboard.KeyDown(c.character, c.scanCode);
  for (const Case& c : cases) {
    const std::optional<KeyPress> key = platform::ReadKeyNoWait(machine);
    ASSERT_TRUE(key.has_value()) << c.what;
    EXPECT_EQ(key->character, c.key.character) << c.what;
    EXPECT_EQ(key->scanCode, c.key.scanCode) << c.what;
    EXPECT_EQ(key->Extended(), c.extended) << c.what;
  }
  EXPECT_EQ(platform::ReadKeyNoWait(machine), std::nullopt) << "every key is taken out of the buffer";
}

TEST_F(ConsoleTest, ReadKeyWaitWaitsAndDoesNotEcho) {
  platform::SetTextMode(machine);
  host.Wait(5).Key('k').ExtendedKey(scan::PageDown);
  EXPECT_EQ(platform::ReadKeyWait(machine), (KeyPress{'k', scan::K}));
  EXPECT_GE(host.polls, 6u);
  EXPECT_EQ(platform::ReadKeyWait(machine), (KeyPress{0, scan::PageDown}));
  EXPECT_EQ(Row(0), "");
  EXPECT_TRUE(machine.keyboard.Empty());
}

TEST_F(ConsoleTest, WaitKeyPressIsNotEndedByAKeyQueuedBeforeIt) {
  // Put straight into the buffer, with no script behind it: a wait that looked at the buffer would
  // return at once, while one that wants a new press runs out of script.
  machine.keyboard.KeyDown('a', 0x1E);
  EXPECT_THROW(platform::WaitKeyPress(machine), platform::ScriptExhausted);
}

TEST_F(ConsoleTest, TheLetterThatEndsWaitKeyPressIsTheNextKeyRead) {
  // The wait leaves the key in the buffer, so a caller that does not want to see it again has to
  // take it out.
  host.Wait(3).Key('l');
  platform::WaitKeyPress(machine);
  EXPECT_TRUE(host.ScriptDone());
  EXPECT_EQ(platform::ReadKeyNoWait(machine), (KeyPress{'l', scan::L}));
}

TEST_F(ConsoleTest, KeysQueuedBeforeWaitKeyPressStayAheadOfTheOneThatEndedIt) {
  machine.keyboard.KeyDown('a', 0x1E);
  host.Key('b');
  platform::WaitKeyPress(machine);
  EXPECT_EQ(platform::ReadKeyNoWait(machine), (KeyPress{'a', scan::A}));
  EXPECT_EQ(platform::ReadKeyNoWait(machine), (KeyPress{'b', scan::B}));
}

TEST_F(ConsoleTest, AShiftKeyEndsWaitKeyPressAndQueuesNothing) {
  // Shift ends the wait although no key word is queued, so code after WaitKeyPress cannot count on
  // finding a key to read.
  host.Wait(2).ShiftDown();
  platform::WaitKeyPress(machine);
  EXPECT_TRUE(machine.keyboard.Empty());
  EXPECT_EQ(platform::ReadKeyNoWait(machine), std::nullopt);
}

TEST_F(ConsoleTest, BeepAndEndProgram) {
  platform::Beep(machine);
  platform::Beep(machine);
  EXPECT_EQ(machine.bellCount, 2u);
  try {
    // EndProgram leaves by throwing ProgramExit with the status, so destructors on the way out
    // run; getting to FAIL means that it returned.
    platform::EndProgram(3);
    FAIL() << "EndProgram returned";
  } catch (const platform::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 3);
  }
}

}  // namespace
