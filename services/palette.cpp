#include "services/palette.h"

#include <algorithm>

namespace services {

namespace {

// The colour registers take the entry number as one byte and keep the low
// 6 bits of each component.
platform::Rgb& Entry(platform::Machine& machine, int16_t index) { return machine.palette[index & 0xFF]; }

uint8_t Component(int16_t value) { return static_cast<uint8_t>(value & 0x3F); }

uint8_t Darker(uint8_t component) { return component == 0 ? 0 : static_cast<uint8_t>(component - 1); }

// The BIOS timer runs at 1,193,182 / 65,536 Hz (about 18.2065 ticks a second).
constexpr int64_t TimerHz = 1193182;
constexpr int64_t MicrosecondsPerSecond = 1000000;
constexpr int64_t TimedWaitUnit = 65536;  // microseconds

}  // namespace

void WaitVerticalRetrace(platform::Machine& machine) { machine.WaitFrame(); }

void GetPaletteEntry(platform::Machine& machine, const int16_t& index, int16_t& red, int16_t& green, int16_t& blue) {
  // Copied first: an output may be the same variable as the index.
  platform::Rgb rgb = Entry(machine, index);
  red = rgb.r;
  green = rgb.g;
  blue = rgb.b;
}

void SetPaletteEntry(platform::Machine& machine, int16_t index, int16_t red, int16_t green, int16_t blue) {
  Entry(machine, index) = {Component(red), Component(green), Component(blue)};
}

void FadeToBlack(platform::Machine& machine) {
  for (int pass = 0; pass < 64; ++pass) {
    WaitVerticalRetrace(machine);
    // Entry 0 first, then 255 down to 1, as the old program walked them.
    for (int k = 256; k >= 1; --k) {
      platform::Rgb& rgb = machine.palette[k % 256];
      rgb = {Darker(rgb.r), Darker(rgb.g), Darker(rgb.b)};
    }
  }
}

void HalvePalette(platform::Machine& machine) {
  WaitVerticalRetrace(machine);
  for (int e = 255; e >= 17; --e) {
    platform::Rgb& rgb = machine.palette[e];
    rgb = {static_cast<uint8_t>(rgb.r >> 1), static_cast<uint8_t>(rgb.g >> 1), static_cast<uint8_t>(rgb.b >> 1)};
  }
}

uint32_t GetTickCount(platform::Machine& machine) {
  // Reading the clock is a poll: a loop that waits on the ticks lets the
  // host take its events and lets the headless clock run.
  machine.Poll();
  int64_t us = std::max<int64_t>(0, machine.host().Now().microsecondsSinceMidnight);
  // us * 1,193,182 stays below 2^63 for any time of day (and for days more).
  return static_cast<uint32_t>(us * TimerHz / (TimedWaitUnit * MicrosecondsPerSecond));
}

void GetTime(platform::Machine& machine, int16_t& hours, int16_t& minutes, int16_t& seconds) {
  int64_t s = std::max<int64_t>(0, machine.host().Now().microsecondsSinceMidnight) / MicrosecondsPerSecond;
  seconds = static_cast<int16_t>(s % 60);
  minutes = static_cast<int16_t>(s / 60 % 60);
  hours = static_cast<int16_t>(s / 3600 % 24);
}

void GetDate(platform::Machine& machine, int16_t& year, int16_t& month, int16_t& day) {
  platform::ClockReading now = machine.host().Now();
  day = static_cast<int16_t>(now.day);
  month = static_cast<int16_t>(now.month);
  year = static_cast<int16_t>(now.year);
}

uint8_t ReadKeyboardPort(platform::Machine& machine) {
  machine.Poll();
  return machine.keyboard.port;
}

void StartTimedWait(platform::Machine& machine, uint8_t& flag, uint16_t units) {
  flag = 0;
  // The BIOS refuses a second wait while one is running; the caller's flag
  // then stays 0, and the old program never looked at the refusal.
  if (machine.timedWaitFlag != nullptr) return;
  machine.timedWaitFlag = &flag;
  machine.timedWaitDeadline = machine.host().Now().microsecondsSinceMidnight + int64_t{units} * TimedWaitUnit;
}

}  // namespace services
