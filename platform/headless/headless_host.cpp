#include "platform/headless/headless_host.h"

#include <cctype>

namespace platform {

namespace {

// The scan code of the key that types a character, where it matters.
uint8_t ScanCodeOf(char c) {
  switch (c) {
    case '\r': return scan::Enter;
    case '\x1b': return scan::Escape;
    case '\b': return scan::Backspace;
    case '\t': return scan::Tab;
    case ' ': return scan::Space;
    default: break;
  }
  static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static const uint8_t starts[] = {0x02, 0x10, 0x1E, 0x2C};
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i] != 0; ++i)
      if (rows[r][i] == lower) return static_cast<uint8_t>(starts[r] + i);
  return 0x39;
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
HeadlessHost& HeadlessHost::Click(int x, int y, uint16_t buttons) {
  return Move(x, y).Press(buttons).Release();
}
HeadlessHost& HeadlessHost::Key(char character) {
  steps_.push_back(KeyStep{static_cast<uint8_t>(character), ScanCodeOf(character)});
  return *this;
}
HeadlessHost& HeadlessHost::ExtendedKey(uint8_t scanCode) {
  steps_.push_back(KeyStep{0, scanCode});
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

void HeadlessHost::Apply(Machine& machine, Step& step, bool& consumed) {
  consumed = true;
  if (auto* m = std::get_if<MoveStep>(&step)) {
    int x = machine.mode == VideoMode::Graphics ? m->x * 2 : m->x;
    machine.mouse.Moved(static_cast<int16_t>(x), static_cast<int16_t>(m->y));
  } else if (auto* b = std::get_if<ButtonStep>(&step)) {
    machine.mouse.ButtonsChanged(b->buttons);
  } else if (auto* k = std::get_if<KeyStep>(&step)) {
    machine.keyboard.KeyDown(k->character, k->scanCode);
    machine.keyboard.KeyUp(k->scanCode);
  } else if (auto* s = std::get_if<ShiftStep>(&step)) {
    if (s->down)
      machine.keyboard.ModifierDown(shift::LeftShift, scan::LeftShift);
    else
      machine.keyboard.ModifierUp(shift::LeftShift, scan::LeftShift);
  } else if (auto* w = std::get_if<WaitStep>(&step)) {
    if (--w->polls > 0) consumed = false;
  }
}

void HeadlessHost::Poll(Machine& machine) {
  ++polls;
  clock_ += 1000;
  if (steps_.empty()) {
    if (++idlePolls_ > GracePolls) {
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
  clock_ = (clock_ / frame + 1) * frame;
}

ClockReading HeadlessHost::Now() { return ClockReading{2026, 1, 1, clock_}; }

}  // namespace platform
