// How a host paces the program, the same for the window and the page:
// 60 display frames a second, input taken at most every millisecond, a
// present only when the screen changed and at most one per frame, the
// blink of the text cursor, and the wait of a program that polls without
// seeing anything new. Only the clocks and the drawing are each host's own.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/present.h"

namespace platform {

constexpr int64_t FrameRate = 60;
constexpr int64_t FramePeriod = 1000000 / FrameRate;  // microseconds, rounded down
constexpr int64_t EventInterval = 1000;               // take input at most every millisecond
constexpr int64_t SettleTime = 200;                   // nothing new for this long and
constexpr int SettlePolls = 100;                      // this many polls: the program waits
constexpr int MoveSettlePolls = 8;                    // polls after a move of the pointer alone
constexpr int64_t LongestBlock = 250000;              // wake at least this often
constexpr int64_t CursorPhaseLength = 266667;         // 16 frames on, 16 off, as the text modes blinked

// The display frame a moment falls in, and the first microsecond of a
// frame (frames start at the whole microsecond at or after k / 60 s).
int64_t FrameOf(int64_t micros);
int64_t FrameStart(int64_t frame);

// Whether the text cursor is drawn at a moment: on in the first half of
// each blink.
bool CursorPhase(int64_t micros);

// When a blocked host must wake at the latest: LongestBlock after `now`,
// the next blink of a visible text cursor, and the end of a pending timed
// wait (read from the host's clock only when one is pending).
int64_t WakeTime(Machine& machine, int64_t now);

// Whether the program has gone back to waiting for the user: no input
// taken and no change of its screen for SettleTime and SettlePolls polls.
// Its answer to an input takes microseconds between two polls, so this
// short a time is enough; the count of polls keeps a program that the
// system stopped in the middle of its answer from being taken for one that
// waits. A move of the pointer with no button held asks for less: the
// program looks at it in its next pass, and what it draws in answer is a
// change of its screen, an activity of its own; MoveSettlePolls polls after
// the move are enough then. A host that finds it settled blocks until the
// next deadline.
class Settling {
 public:
  void Activity(int64_t now) {
    since_ = now;
    polls_ = 0;
  }
  void PointerMoved() { movePolls_ = 0; }
  // Counts a poll at `now`; true once the program has settled.
  bool Settled(int64_t now) {
    if (polls_ < SettlePolls) ++polls_;
    if (movePolls_ < MoveSettlePolls) ++movePolls_;
    return polls_ == SettlePolls && movePolls_ == MoveSettlePolls && now - since_ >= SettleTime;
  }

 private:
  int64_t since_ = 0;
  int polls_ = 0;
  int movePolls_ = MoveSettlePolls;
};

// The local date and time of a moment given in microseconds since 1970.
ClockReading LocalTime(int64_t microsSinceEpoch);

// What a host has shown and when, so that it presents only when something
// changed: the machine's screen, a blink of the cursor, or a window that
// must be drawn again.
class ShownFrames {
 public:
  // Once every EventInterval: whether to look for a change at `now`.
  bool CheckDue(int64_t now) {
    if (now < nextCheck_) return false;
    nextCheck_ = now + EventInterval;
    return true;
  }
  // The next check comes at the first poll, whenever that is.
  void CheckAtNextPoll() { nextCheck_ = 0; }
  // At least one frame period has passed since the last present.
  bool FrameDue(int64_t now) const { return now - lastPresent_ >= FramePeriod; }
  // The window lost what it showed (resized, uncovered): draw it again.
  void MustPresent() { mustPresent_ = true; }
  // When a present is owed: never (NoPresentOwed) when the window shows
  // what the machine holds; otherwise one frame period after the last
  // present, which may be now or before.
  static constexpr int64_t NoPresentOwed = INT64_MAX;
  int64_t PresentOwedAt(const Machine& machine, int64_t now) const {
    const bool cursorOn = machine.mode == VideoMode::Text && machine.text.cursorVisible && CursorPhase(now);
    if (!mustPresent_ && !shown_.CursorDiffers(cursorOn) && !shown_.Differs(machine)) return NoPresentOwed;
    return lastPresent_ + FramePeriod;
  }

  // Presents through present(cursorOn) when the machine's screen is not
  // what was shown, the cursor blinked or a present is owed; returns
  // whether the program changed something (a blink alone is no change).
  template <typename Present>
  bool PresentIfChanged(const Machine& machine, int64_t now, Present&& present) {
    const bool cursorOn = machine.mode == VideoMode::Text && machine.text.cursorVisible && CursorPhase(now);
    const bool changed = shown_.Differs(machine);
    if (!changed && !mustPresent_ && !shown_.CursorDiffers(cursorOn)) return false;
    present(cursorOn);
    shown_.Remember(machine, cursorOn);
    lastPresent_ = now;
    mustPresent_ = false;
    return changed;
  }

 private:
  ShownScreen shown_;
  bool mustPresent_ = true;
  int64_t lastPresent_ = -1000000;
  int64_t nextCheck_ = 0;
};

}  // namespace platform
