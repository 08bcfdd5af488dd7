/*
 * Feeds browser key events, canvas positions and pointer masks to the web input code and checks
 * what a PC program would find. Key events go through TakeKey into a new Machine on a headless
 * host, and the tests then look at the keyboard's queue, port, shift flags and press count.
 * Positions and pointer shapes are plain conversions that need no machine. Two tables drive
 * parameterized tests, and a row's first field names its test.
 */
#include "platform/web/browser_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/headless/headless_host.h"
#include "platform/keyboard.h"

namespace {

using platform::BrowserKey;
using platform::Machine;

// Rows are filled by position, so the order of the fields matters. Shift has no field: a row shows
// it only through the key text, "A" instead of "a".
struct KeyCase {
  const char* name;
  const char* code;
  const char* key;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool taken = true;
  // KeyA typing "a" gives 0x1E << 8 | 0x61 = 0x1E61. Extended keys have character 0, as in 0x4B00,
  // and nullopt means that nothing was queued.
  std::optional<uint16_t> queued;  // scan code << 8 | character
};

const KeyCase KeyCases[] = {
    {"Letter", "KeyA", "a", false, false, false, true, 0x1E61},
    {"ShiftedLetter", "KeyA", "A", false, false, false, true, 0x1E41},
    {"LastLetter", "KeyZ", "z", false, false, false, true, 0x2C7A},
    {"ShiftedDigit", "Digit1", "!", false, false, false, true, 0x0221},
    {"DigitZeroComesAfterNine", "Digit0", "0", false, false, false, true, 0x0B30},
    // A layout where the key types another letter keeps the physical key.
    {"OtherLayout", "KeyQ", "a", false, false, false, true, 0x1061},
    {"Enter", "Enter", "Enter", false, false, false, true, 0x1C0D},
    {"KeypadEnter", "NumpadEnter", "Enter", false, false, false, true, 0x1C0D},
    {"Escape", "Escape", "Escape", false, false, false, true, 0x011B},
    {"Backspace", "Backspace", "Backspace", false, false, false, true, 0x0E08},
    {"Tab", "Tab", "Tab", false, false, false, true, 0x0F09},
    {"Space", "Space", " ", false, false, false, true, 0x3920},
    {"ArrowIsExtended", "ArrowLeft", "ArrowLeft", false, false, false, true, 0x4B00},
    {"PageDownIsExtended", "PageDown", "PageDown", false, false, false, true, 0x5100},
    {"F1IsExtended", "F1", "F1", false, false, false, true, 0x3B00},
    {"F10IsExtended", "F10", "F10", false, false, false, true, 0x4400},
    {"F12IsExtended", "F12", "F12", false, false, false, true, 0x5800},
    {"KeypadWithoutNumLockMoves", "Numpad4", "ArrowLeft", false, false, false, true, 0x4B00},
    {"KeypadWithNumLockTypes", "Numpad4", "4", false, false, false, true, 0x4B34},
    {"CtrlShortcutStaysTheBrowsers", "KeyR", "r", true, false, false, false, std::nullopt},
    {"AltShortcutStaysTheBrowsers", "KeyF", "f", false, true, false, false, std::nullopt},
    {"MetaShortcutStaysTheBrowsers", "KeyC", "c", false, false, true, false, std::nullopt},
    // Undo and redo are the editor's: the PC's Ctrl+Z (26) and Ctrl+Y (25)
    // with the key's scan code, with Cmd as with Ctrl, shifted or not.
    {"CtrlZUndoes", "KeyZ", "z", true, false, false, true, 0x2C1A},
    {"CtrlShiftZ", "KeyZ", "Z", true, false, false, true, 0x2C1A},
    {"CtrlYRedoes", "KeyY", "y", true, false, false, true, 0x1519},
    {"CmdZOnAMac", "KeyZ", "z", false, false, true, true, 0x2C1A},
    {"CtrlZOnALayoutWithZElsewhere", "KeyW", "z", true, false, false, true, 0x111A},
    {"CtrlAltZIsAltGr", "KeyZ", "z", true, true, false, false, std::nullopt},
    {"CharacterBeyondAscii", "KeyE", "\xC3\xA9", false, false, false, false, std::nullopt},
    {"DeadKey", "BracketLeft", "Dead", false, false, false, false, std::nullopt},
    // A character without a PC key of its own gets the key that types it.
    {"UnknownKeyTypingALetter", "Lang1", "k", false, false, false, true, 0x256B},
};

class BrowserKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(BrowserKeyTest, QueuesWhatThePcKeyboardWould) {
  const KeyCase& c = GetParam();
  platform::HeadlessHost host;
  Machine machine(host);
  BrowserKey key;
  key.code = c.code;
  key.key = c.key;
  key.ctrl = c.ctrl;
  key.alt = c.alt;
  key.meta = c.meta;
  EXPECT_EQ(platform::TakeKey(machine, key), c.taken);
  // Take removes the word it returns, so the check for an empty queue has to come after it; a
  // second queued word would fail there.
  EXPECT_EQ(machine.keyboard.Take(), c.queued);
  EXPECT_TRUE(machine.keyboard.Empty()) << "one key-down queues one word at most";
}

// GoogleTest builds test names from these strings, so each must be unique in its table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, BrowserKeyTest, testing::ValuesIn(KeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(BrowserKey, ShiftHeldAndLetGoChangesTheShiftWordOnly) {
  platform::HeadlessHost host;
  Machine machine(host);
  BrowserKey shiftKey{"ShiftRight", "Shift"};
  EXPECT_TRUE(platform::TakeKey(machine, shiftKey));
  shiftKey.repeat = true;  // a held key repeats its key-down
  EXPECT_TRUE(platform::TakeKey(machine, shiftKey));
  EXPECT_EQ(machine.keyboard.shiftFlags, platform::shift::RightShift);
  EXPECT_EQ(machine.keyboard.keyDowns, 1u) << "a repeat is no new press";
  shiftKey.down = false;
  shiftKey.repeat = false;
  EXPECT_TRUE(platform::TakeKey(machine, shiftKey));
  EXPECT_EQ(machine.keyboard.shiftFlags, 0);
  // A release leaves the scan code with bit 7 set in the port, the PC's way to tell it from a
  // press.
  EXPECT_EQ(machine.keyboard.port, platform::scan::RightShift | 0x80);
  EXPECT_TRUE(machine.keyboard.Empty());
}

TEST(BrowserKey, AKeyLetGoSetsThePortAndQueuesNothing) {
  platform::HeadlessHost host;
  Machine machine(host);
  EXPECT_TRUE(platform::TakeKey(machine, BrowserKey{"KeyS", "s", false}));
  EXPECT_EQ(machine.keyboard.port, platform::scan::S | 0x80);
  EXPECT_TRUE(machine.keyboard.Empty());
  EXPECT_EQ(machine.keyboard.keyDowns, 0u);
  // The table above accepts the press of this same key, finding K through its character (0x256B);
  // the release is refused.
  EXPECT_FALSE(platform::TakeKey(machine, BrowserKey{"Lang1", "k", false})) << "no PC key to let go";
}

// 0 is the answer for no scan code. The near misses pin the parsing: "Key" needs exactly one
// upper-case letter after it, "Digit" needs its digit, and function keys run from F1 to F12.
TEST(BrowserKey, CodesThatAreNoPcKeyHaveNoScanCode) {
  for (const char* code : {"", "Key", "KeyAB", "Keya", "Digit", "F0", "F13", "F24", "Fn", "MetaLeft", "Unidentified"})
    EXPECT_EQ(platform::PcScanCodeOfCode(code), 0) << code;
}

struct PositionCase {
  const char* name;
  platform::VideoMode mode;
  double x, y;
  int16_t driverX, driverY;
};

// Fractions are dropped before scaling: in graphics mode 100.7 becomes 100 and then 200, where
// doubling first would give 201. In text mode y is halved instead, so 51 gives 25 and 399.5 gives
// 199.
const PositionCase PositionCases[] = {
    {"GraphicsCorner", platform::VideoMode::Graphics, 0, 0, 0, 0},
    {"GraphicsPixelIsTwoUnitsAcross", platform::VideoMode::Graphics, 100.7, 50.2, 200, 50},
    {"GraphicsLastPixel", platform::VideoMode::Graphics, 319.9, 199.9, 638, 199},
    {"GraphicsLeftOfTheCanvas", platform::VideoMode::Graphics, -40, -3, 0, 0},
    {"GraphicsBeyondTheCanvas", platform::VideoMode::Graphics, 500, 900, 638, 199},
    {"TextRowIsTwoPixelsDown", platform::VideoMode::Text, 100, 51, 100, 25},
    {"TextLastPixel", platform::VideoMode::Text, 639.5, 399.5, 639, 199},
    {"TextBeyondTheCanvas", platform::VideoMode::Text, 1000, -1, 639, 0},
};

class DriverPositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(DriverPositionTest, IsClampedToTheScreen) {
  const PositionCase& c = GetParam();
  const platform::MouseReading r = platform::DriverPosition(c.mode, c.x, c.y);
  EXPECT_EQ(r.x, c.driverX);
  EXPECT_EQ(r.y, c.driverY);
}

INSTANTIATE_TEST_SUITE_P(Canvas, DriverPositionTest, testing::ValuesIn(PositionCases),
                         [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(PointerPicture, ScreenMaskAndsAndCursorMaskXors) {
  platform::PointerShape shape;
  shape.screenMask.fill(0xFFFF);
  // Row 3, pixels 0..3: screen 1 cursor 0, screen 0 cursor 0, screen 0
  // cursor 1, screen 1 cursor 1.
  shape.screenMask[3] = 0b1001'1111'1111'1111;
  // The highest bit is the leftmost pixel, so these bits are pixels 2 and 3 of row 3. The picture
  // is indexed row * 16 + column, with opacity in the top byte: 0 is transparent, 0xFF000000
  // opaque black.
  shape.cursorMask[3] = 0b0011'0000'0000'0000;
  const platform::PointerPicture picture = platform::PointerPictureOf(shape);
  EXPECT_EQ(picture[3 * 16 + 0], 0u) << "the screen shows through";
  EXPECT_EQ(picture[3 * 16 + 1], 0xFF000000u) << "cleared to black";
  EXPECT_EQ(picture[3 * 16 + 2], 0xFFFFFFFFu) << "set to white";
  EXPECT_EQ(picture[3 * 16 + 3], 0xFF000000u) << "an inverted pixel is black";
  int drawn = 0;
  for (uint32_t pixel : picture) drawn += pixel != 0;
  EXPECT_EQ(drawn, 3) << "nothing else of the picture is drawn";
  EXPECT_FALSE(platform::IsEmptyPointer(shape));
  // The screen mask still clears pixels 1 and 2 here, yet the shape counts as empty: the cursor
  // mask decides.
  shape.cursorMask.fill(0);
  EXPECT_TRUE(platform::IsEmptyPointer(shape)) << "no cursor pixel: the browser's arrow, as in the window";
}

}  // namespace
