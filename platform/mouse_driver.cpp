/*
 * Stands between the host's mouse events and a program that polls slowly. Moved and ButtonsChanged
 * update physical_ at once and queue a sample through Record; Read advances reported_ along that
 * queue, so the program sees a path and not just its end. SetPosition, Reset and DropUnread
 * discard the queue and bring reported_ back to the physical position.
 */
#include "platform/mouse_driver.h"

#include <algorithm>

namespace platform {

namespace {
// std::clamp requires lo <= hi, so an inverted range collapses to lo.
int16_t Clamp(int v, int lo, int hi) { return static_cast<int16_t>(std::clamp(v, lo, std::max(lo, hi))); }
int StepToward(int from, int to, int step) {
  if (from < to) return std::min(from + step, to);
  if (from > to) return std::max(from - step, to);
  return from;
}
}  // namespace

void MouseDriver::Record(Sample s) {
  physical_ = {s.x, s.y, s.buttons};
  // A button ignored since DropUnread stays masked until a sample shows it released; its next
  // press counts again.
  ignored_ &= s.buttons;
  s.buttons &= static_cast<uint16_t>(~ignored_);
  path_.push_back(s);
  // A path that nobody reads must not grow without bound.
  if (path_.size() > 4096) path_.pop_front();
}

void MouseDriver::Moved(int16_t x, int16_t y) {
  Record({Clamp(x, minX, maxX), Clamp(y, minY, maxY), physical_.buttons});
}

void MouseDriver::ButtonsChanged(uint16_t buttons) {
  for (int b = 0; b < 2; ++b) {
    uint16_t bit = static_cast<uint16_t>(1u << b);
    // Counted before Record replaces physical_, whose old mask is needed to detect the release.
    if ((physical_.buttons & bit) && !(buttons & bit)) {
      ++releaseCount_[b];
      lastRelease_[b] = {physical_.x, physical_.y, buttons};
    }
  }
  Record({physical_.x, physical_.y, buttons});
}

void MouseDriver::Reset(bool graphicsMode) {
  // The pointer starts hidden: one Show brings the counter to 0, where it stops, while each
  // further Hide needs a Show of its own.
  counter = -1;
  xStep_ = graphicsMode ? 2 : 1;
  minX = 0;
  maxX = 639;
  minY = 0;
  maxY = 199;
  shape = PointerShape{};
  path_.clear();
  releaseCount_ = {};
  physical_.x = 320;
  physical_.y = 100;
  reported_ = physical_;
  reported_.buttons = HeldNow();
  pendingWarp = reported_;
  ++changes;
}

void MouseDriver::DropUnread() {
  path_.clear();
  ignored_ = physical_.buttons;
  reported_ = {physical_.x, physical_.y, HeldNow()};
}

void MouseDriver::Show() {
  if (counter < 0) ++counter;
  ++changes;
}

void MouseDriver::Hide() {
  --counter;
  ++changes;
}

// With no button held, queued moves collapse into one read that stops early only at a press. With
// one held, each read goes one step: in graphics mode a drag from (100, 50) to (106, 51) takes
// three reads, at x 102, 104 and 106. A release ends a read too, so a quick click between two
// reads is not lost.
MouseReading MouseDriver::Read() {
  while (!path_.empty()) {
    Sample next = path_.front();
    if (reported_.buttons == 0) {
      // Nothing held: jump straight to the sample.
      reported_ = {next.x, next.y, next.buttons};
      path_.pop_front();
      if (reported_.buttons != 0) break;  // a press is reported where it happened
      continue;
    }
    // A button is held: walk the path one pixel step at a time.
    bool moved = false;
    if (reported_.x != next.x || reported_.y != next.y) {
      reported_.x = static_cast<int16_t>(StepToward(reported_.x, next.x, xStep_));
      reported_.y = static_cast<int16_t>(StepToward(reported_.y, next.y, 1));
      moved = true;
      if (reported_.x != next.x || reported_.y != next.y) break;
    }
    bool changed = reported_.buttons != next.buttons;
    reported_.buttons = next.buttons;
    path_.pop_front();
    // A sample that neither moves the pointer nor changes a button costs
    // no read of its own.
    if (moved || changed) break;
  }
  return reported_;
}

void MouseDriver::SetPosition(int16_t x, int16_t y) {
  path_.clear();
  physical_.x = Clamp(x, minX, maxX);
  physical_.y = Clamp(y, minY, maxY);
  reported_.x = physical_.x;
  reported_.y = physical_.y;
  reported_.buttons = HeldNow();
  pendingWarp = reported_;
}

ReleaseReading MouseDriver::Releases(int button) {
  int b = button == 1 ? 1 : 0;
  ReleaseReading r{physical_.buttons, releaseCount_[b], lastRelease_[b].x, lastRelease_[b].y};
  // Reading clears the count, but the position of the last release stays.
  releaseCount_[b] = 0;
  return r;
}

void MouseDriver::SetHorizontalRange(int16_t minimum, int16_t maximum) {
  minX = std::min(minimum, maximum);
  maxX = std::max(minimum, maximum);
  // Pulls the pointer into the new range, which also drops the unread path.
  SetPosition(physical_.x, physical_.y);
}

void MouseDriver::SetVerticalRange(int16_t minimum, int16_t maximum) {
  minY = std::min(minimum, maximum);
  maxY = std::max(minimum, maximum);
  SetPosition(physical_.x, physical_.y);
}

void MouseDriver::SetShape(const PointerShape& newShape) {
  shape = newShape;
  ++changes;
}

}  // namespace platform
