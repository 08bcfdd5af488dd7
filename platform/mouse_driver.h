// The mouse driver, in driver coordinates: in the 320 x 200 mode x counts
// 0..639 (two per pixel) and y 0..199. The host feeds it through the two
// "event in" methods; the program reaches it through services/mouse.h.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace platform {

struct MouseReading {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

struct ReleaseReading {
  uint16_t buttons = 0;  // buttons held now
  uint16_t count = 0;    // releases since the last query of this button
  int16_t x = 0;
  int16_t y = 0;  // where the last release happened
};

struct PointerShape {
  int16_t hotX = 0, hotY = 0;
  std::array<uint16_t, 16> screenMask{};
  std::array<uint16_t, 16> cursorMask{};
};

class MouseDriver {
 public:
  // ---- event in (hosts) ----
  // The pointer is now at (x, y), driver coordinates.
  void Moved(int16_t x, int16_t y);
  // The button mask is now `buttons`, at the current pointer position.
  void ButtonsChanged(uint16_t buttons);

  // ---- driver services (program side) ----
  // Service 0. Hides the pointer, centres it, restores the default ranges
  // and shape for the mode (xStep 2 in the 320 x 200 mode: one pixel is two
  // driver units), drops any path not yet reported.
  void Reset(bool graphicsMode);
  void Show();  // service 1: raises the counter, never above 0
  void Hide();  // service 2: lowers the counter
  // Service 3. While a button is held, reports the path from the last
  // reported position to the current one, one pixel step in x and y per
  // read, button changes in the order they happened along it; with no
  // button held, the latest position.
  MouseReading Read();
  void SetPosition(int16_t x, int16_t y);                     // service 4
  ReleaseReading Releases(int button);                        // service 6; button 0 left, 1 right
  void SetHorizontalRange(int16_t minimum, int16_t maximum);  // service 7
  void SetVerticalRange(int16_t minimum, int16_t maximum);    // service 8
  void SetShape(const PointerShape& shape);                   // service 9

  // What the mouse did while the program waited for a key and read no mouse
  // was taken by nobody: the path not yet reported is dropped, the next
  // read gives the latest position, and a button held now is reported up
  // until it has been let go, so that no press made during the wait acts
  // after it.
  void DropUnread();

  // ---- state that hosts and tests read ----
  bool Visible() const { return counter == 0; }
  int counter = -1;  // visible only at 0
  PointerShape shape;
  int16_t minX = 0, maxX = 639, minY = 0, maxY = 199;
  // A position set by the program that the host should move the real
  // pointer to (taken by the host).
  std::optional<MouseReading> pendingWarp;
  // Bumped by every change of visibility or shape, for the host to notice.
  uint32_t changes = 0;
  // Set by a program around a poll that does nothing with a move of the
  // pointer alone (no button held): a host may leave such moves queued
  // until something else ends the program's wait, and hands them in first
  // then.
  bool motionIgnored = false;

  // The latest position and buttons the host reported.
  MouseReading Physical() const { return physical_; }

 private:
  struct Sample {
    int16_t x, y;
    uint16_t buttons;
  };
  void Record(Sample s);
  // The buttons held now, less those held through a DropUnread.
  uint16_t HeldNow() const { return static_cast<uint16_t>(physical_.buttons & ~ignored_); }
  int16_t xStep_ = 2;
  MouseReading physical_{320, 100, 0};
  MouseReading reported_{320, 100, 0};
  std::deque<Sample> path_;
  uint16_t ignored_ = 0;  // held through a DropUnread, reported up until let go
  std::array<uint16_t, 2> releaseCount_{};
  std::array<MouseReading, 2> lastRelease_{};
};

}  // namespace platform
