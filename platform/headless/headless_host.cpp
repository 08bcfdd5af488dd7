/*
 * Drives a program from a queue of scripted steps and a simulated clock. The builder methods
 * append to steps_ and return the host for chaining; Poll takes the front step, and Apply turns it
 * into mouse and keyboard events on the machine. Time moves only when Poll or WaitFrame adds to
 * clock_, so it does not depend on the computer's speed. ScreenPng works apart from the script and
 * renders the machine's current screen.
 */
#include "platform/headless/headless_host.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/builtin_font.h"
#include "platform/png/png.h"

namespace platform {

namespace {

// The scan code of the key that types a character, where it matters.
uint8_t ScanCodeOf(char c) {
  switch (c) {
    case '\r':
      return scan::Enter;
    case '\x1b':
      return scan::Escape;
    case '\b':
      return scan::Backspace;
    case '\t':
      return scan::Tab;
    case ' ':
      return scan::Space;
    default:
      break;
  }
  // Scan codes rise by one along each row, so the index is the offset from the row's first key:
  // 'd' has index 2 and gives scan::A + 2.
  static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static const uint8_t starts[] = {scan::Digit1, scan::Q, scan::A, scan::Z};
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i] != 0; ++i)
      if (rows[r][i] == lower) return static_cast<uint8_t>(starts[r] + i);
  // Shifted symbols such as '!' are in no row and get the code of Space; the character itself is
  // still passed on as typed.
  return scan::Space;
}

}  // namespace

HeadlessHost& HeadlessHost::Move(int x, int y) {
  steps_.push_back(MoveStep{x, y});
  return *this;
}
HeadlessHost& HeadlessHost::Press(uint16_t buttons) {
  steps_.push_back(ButtonStep{buttons});
  return *this;
}
HeadlessHost& HeadlessHost::Release() { return Press(0); }
HeadlessHost& HeadlessHost::Click(int x, int y, uint16_t buttons) { return Move(x, y).Press(buttons).Release(); }
HeadlessHost& HeadlessHost::Key(char character) {
  steps_.push_back(KeyStep{static_cast<uint8_t>(character), ScanCodeOf(character)});
  return *this;
}
HeadlessHost& HeadlessHost::ExtendedKey(uint8_t scanCode) {
  steps_.push_back(KeyStep{0, scanCode});
  return *this;
}
HeadlessHost& HeadlessHost::ControlKey(char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  steps_.push_back(KeyStep{ControlCharacter(upper), ScanCodeOfCharacter(upper), true});
  return *this;
}
HeadlessHost& HeadlessHost::Text(const std::string& text) {
  for (char c : text) Key(c);
  return *this;
}
HeadlessHost& HeadlessHost::ShiftDown() {
  steps_.push_back(ShiftStep{true});
  return *this;
}
HeadlessHost& HeadlessHost::ShiftUp() {
  steps_.push_back(ShiftStep{false});
  return *this;
}
HeadlessHost& HeadlessHost::Wait(int n) {
  if (n > 0) steps_.push_back(WaitStep{n});
  return *this;
}

HeadlessHost& HeadlessHost::CloseWindow() {
  steps_.push_back(CloseStep{});
  return *this;
}

void HeadlessHost::Apply(Machine& machine, Step& step, bool& consumed) {
  consumed = true;
  if (auto* m = std::get_if<MoveStep>(&step)) {
    // The driver counts 640 columns across 320 graphics pixels, so pixel 100 is passed as 200.
    int x = machine.mode == VideoMode::Graphics ? m->x * 2 : m->x;
    machine.mouse.Moved(static_cast<int16_t>(x), static_cast<int16_t>(m->y));
  } else if (auto* b = std::get_if<ButtonStep>(&step)) {
    machine.mouse.ButtonsChanged(b->buttons);
  } else if (auto* k = std::get_if<KeyStep>(&step)) {
    // Ctrl must go down before the key and up after it; all of it happens in one poll, so the
    // shift word no longer shows Ctrl when Poll returns.
    if (k->ctrl) machine.keyboard.ModifierDown(shift::Ctrl, scan::Ctrl);
    machine.keyboard.KeyDown(k->character, k->scanCode);
    machine.keyboard.KeyUp(k->scanCode);
    if (k->ctrl) machine.keyboard.ModifierUp(shift::Ctrl, scan::Ctrl);
  } else if (auto* s = std::get_if<ShiftStep>(&step)) {
    if (s->down)
      machine.keyboard.ModifierDown(shift::LeftShift, scan::LeftShift);
    else
      machine.keyboard.ModifierUp(shift::LeftShift, scan::LeftShift);
  } else if (std::holds_alternative<CloseStep>(step)) {
    machine.closeRequested = true;
  } else if (auto* w = std::get_if<WaitStep>(&step)) {
    // Wait(3) stays at the front for two polls and is removed at the third, so it takes exactly
    // three.
    if (--w->polls > 0) consumed = false;
  }
}

void HeadlessHost::Poll(Machine& machine) {
  ++polls;
  clock_ += 1000;
  // Steps added by the refill are used in this same poll.
  if (steps_.empty() && refill_) refill_(*this);
  if (steps_.empty()) {
    // A program that waits for a timed wait to run out is not waiting for
    // input: the clock jumps to the deadline instead of counting idle polls.
    if (machine.timedWaitFlag != nullptr) {
      // Machine::Poll compares the clock with the deadline right after this call, so the jump ends
      // the wait at once; the max keeps the clock from running backwards.
      clock_ = std::max(clock_, machine.timedWaitDeadline);
      return;
    }
    if (++idlePolls_ > GracePolls) {
      // Reset before the throw, so that a caller who catches it and polls again gets the full
      // grace once more.
      idlePolls_ = 0;
      throw ScriptExhausted();
    }
    return;
  }
  idlePolls_ = 0;
  bool consumed = false;
  Apply(machine, steps_.front(), consumed);
  if (consumed) steps_.pop_front();
}

void HeadlessHost::WaitFrame(Machine&) {
  ++frames;
  constexpr int64_t frame = 1000000 / 60;
  // Goes to the next multiple of 16,666 microseconds: 20,000 becomes 33,332, and a clock already
  // on a multiple advances a whole frame.
  clock_ = (clock_ / frame + 1) * frame;
}

ClockReading HeadlessHost::Now() { return ClockReading{2026, 1, 1, clock_}; }

std::vector<uint8_t> ScreenPng(const Machine& machine) {
  std::vector<uint8_t> rgb;
  if (machine.mode == VideoMode::Graphics) {
    rgb.reserve(VisibleBytes * 3);
    for (int i = 0; i < VisibleBytes; ++i) {
      const Rgb& colour = machine.palette[machine.display[i]];
      // Stretches 6 bits to 8: 63 gives 255 and 42 gives 170. The mask keeps the result within a
      // byte.
      for (uint8_t v : {colour.r, colour.g, colour.b}) rgb.push_back(static_cast<uint8_t>((v & 63) * 255 / 63));
    }
    return EncodePng({ScreenWidth, ScreenHeight, PngColours::Rgb, rgb});
  }
  // The text screen in 8 x 16 cells: every row of the 8 x 8 glyph twice.
  constexpr int CellWidth = 8, CellHeight = 16;
  constexpr int width = TextColumns * CellWidth, height = TextRows * CellHeight;
  constexpr uint8_t Foreground = 0xAA;  // light grey
  const auto& font = BuiltinFont();
  rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  for (int row = 0; row < TextRows; ++row)
    for (int column = 0; column < TextColumns; ++column) {
      uint8_t character = machine.text.At(row, column).character;
      for (int y = 0; y < CellHeight; ++y) {
        // Each glyph has eight bytes; halving y uses each for two pixel rows, with bit 7 as the
        // leftmost pixel.
        uint8_t bits = font[character * 8 + y / 2];
        for (int x = 0; x < CellWidth; ++x) {
          if (!(bits & (0x80 >> x))) continue;
          size_t at = (static_cast<size_t>(row * CellHeight + y) * width + column * CellWidth + x) * 3;
          rgb[at] = rgb[at + 1] = rgb[at + 2] = Foreground;
        }
      }
    }
  return EncodePng({width, height, PngColours::Rgb, rgb});
}

}  // namespace platform
