/*
 * Converts microsecond counts into frames, cursor phases, wake times and calendar readings for a
 * host's loop, keeping no state between calls.
 */
#include "platform/pacing.h"

#include <algorithm>
#include <ctime>

namespace platform {

int64_t FrameOf(int64_t micros) { return micros * FrameRate / 1000000; }

// Rounded up so that FrameOf gives the same frame back: frame 1 starts at 16667, while 16666 still
// falls in frame 0.
int64_t FrameStart(int64_t frame) { return (frame * 1000000 + FrameRate - 1) / FrameRate; }

bool CursorPhase(int64_t micros) { return (micros / CursorPhaseLength) % 2 == 0; }

int64_t WakeTime(Machine& machine, int64_t now) {
  int64_t wake = now + LongestBlock;
  // The next phase boundary lies strictly after now: at 266667 exactly it is 533334.
  if (machine.mode == VideoMode::Text && machine.text.cursorVisible)
    wake = std::min(wake, (now / CursorPhaseLength + 1) * CursorPhaseLength);
  // The deadline counts from midnight on the host's clock, so only the time remaining is added to
  // now; a deadline already past gives now itself.
  if (machine.timedWaitFlag != nullptr)
    wake = std::min(
        wake, now + std::max<int64_t>(0, machine.timedWaitDeadline - machine.host().Now().microsecondsSinceMidnight));
  return wake;
}

ClockReading LocalTime(int64_t microsSinceEpoch) {
  // Whole seconds rounded down, so that a moment before 1970 still has a
  // fraction between 0 and 999,999.
  int64_t seconds = microsSinceEpoch / 1000000;
  int64_t micros = microsSinceEpoch % 1000000;
  // Division truncates toward zero: -1 gives second 0 and -1, which becomes second -1 and 999,999.
  if (micros < 0) {
    micros += 1000000;
    --seconds;
  }
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  ClockReading r;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  // The LL keeps the product in 64 bits, as a day's microseconds overflow 32.
  r.microsecondsSinceMidnight = ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000000 + micros;
  return r;
}

}  // namespace platform
