// A host without a window. Input comes from a script, output is read
// straight from the Machine. When the program polls for input after the
// script has run out (and a short grace of polls has passed), Poll throws
// ScriptExhausted, so a test fails, or simply ends, instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/machine.h"

namespace platform {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the input script ran out while the program waited for input") {}
};

class HeadlessHost : public Host {
 public:
  // How many polls may pass with nothing left in the script before Poll
  // throws ScriptExhausted.
  static constexpr int GracePolls = 64;

  HeadlessHost() = default;
  explicit HeadlessHost(bool hasMouse) : hasMouse_(hasMouse) {}

  // ---- the script; each step is taken at one poll ----
  // Pointer to (x, y) in screen pixels of the current mode (320 x 200 in
  // graphics; in text mode, x 0..639 as the driver counts it).
  HeadlessHost& Move(int x, int y);
  HeadlessHost& Press(uint16_t buttons);                    // the mask becomes buttons
  HeadlessHost& Release();                                  // the mask becomes 0
  HeadlessHost& Click(int x, int y, uint16_t buttons = 1);  // move, press, release
  // A key: a character (scan code guessed from it) or an extended key.
  HeadlessHost& Key(char character);
  HeadlessHost& ExtendedKey(uint8_t scanCode);
  // Ctrl and a letter, held down together: the key word a PC gives for it
  // (ControlCharacter, with the letter's scan code).
  HeadlessHost& ControlKey(char letter);
  HeadlessHost& Text(const std::string& text);  // one Key per character
  HeadlessHost& Enter() { return Key('\r'); }
  HeadlessHost& Escape() { return Key('\x1b'); }
  HeadlessHost& ShiftDown();  // left shift
  HeadlessHost& ShiftUp();
  HeadlessHost& Wait(int polls);  // lets polls pass with no input
  HeadlessHost& CloseWindow();    // the user closes the window

  bool ScriptDone() const { return steps_.empty(); }
  size_t StepsLeft() const { return steps_.size(); }

  // Called when the script runs out, before the program sees it empty: an
  // endless source of input (a soak) adds steps here, or throws to stop.
  void SetRefill(std::function<void(HeadlessHost&)> refill) { refill_ = std::move(refill); }

  // ---- Host ----
  void Poll(Machine& machine) override;
  void WaitFrame(Machine& machine) override;
  void Bell() override {}
  ClockReading Now() override;
  bool HasMouse() const override { return hasMouse_; }

  uint64_t polls = 0;
  uint64_t frames = 0;

 private:
  struct MoveStep {
    int x, y;
  };
  struct ButtonStep {
    uint16_t buttons;
  };
  struct KeyStep {
    uint8_t character, scanCode;
    bool ctrl = false;
  };
  struct ShiftStep {
    bool down;
  };
  struct WaitStep {
    int polls;
  };
  struct CloseStep {};
  using Step = std::variant<MoveStep, ButtonStep, KeyStep, ShiftStep, WaitStep, CloseStep>;
  void Apply(Machine& machine, Step& step, bool& consumed);

  std::deque<Step> steps_;
  std::function<void(HeadlessHost&)> refill_;
  int idlePolls_ = 0;
  bool hasMouse_ = true;
  int64_t clock_ = 12LL * 3600 * 1000000;  // noon, advanced by polls and frames
};

// The visible screen as the bytes of a PNG: the graphics screen through
// the palette at 1x, or the text screen at 640 x 400. For looking at a test.
std::vector<uint8_t> ScreenPng(const Machine& machine);

}  // namespace platform
