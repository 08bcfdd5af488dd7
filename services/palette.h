// Colour registers, the vertical retrace, the clock and the keyboard port.
// The editor uses the retrace and the setting of an entry; the rest is the
// old program's interface, kept whole, which only the tests call.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace services {

// Returns at the start of the next display frame.
void WaitVerticalRetrace(platform::Machine& machine);
// Keeps the low 6 bits of each component.
void SetPaletteEntry(platform::Machine& machine, int16_t index, int16_t red, int16_t green, int16_t blue);

// Not used by the programs: kept for the old program's interface.
void GetPaletteEntry(platform::Machine& machine, const int16_t& index, int16_t& red, int16_t& green, int16_t& blue);
// 64 steps, one per frame: entry 0 first, then 255 down to 1.
void FadeToBlack(platform::Machine& machine);
// Halves every component of entries 17..255.
void HalvePalette(platform::Machine& machine);
// 18.2 ticks a second since midnight.
uint32_t GetTickCount(platform::Machine& machine);
// Stored seconds first, then minutes, then hours.
void GetTime(platform::Machine& machine, int16_t& hours, int16_t& minutes, int16_t& seconds);
// Stored day first, then month, then year.
void GetDate(platform::Machine& machine, int16_t& year, int16_t& month, int16_t& day);
uint8_t ReadKeyboardPort(platform::Machine& machine);
// Clears the flag; its bit 7 is set, seen by polling, units x 65,536 us
// later. The flag must outlive the wait.
void StartTimedWait(platform::Machine& machine, uint8_t& flag, uint16_t units);

}  // namespace services
