// Handle-based file access, for loading raw data straight into memory,
// through the file layer's real system calls. Names are resolved in the
// machine's current folder unless absolute.
// Error numbers are those of DOS: 2 not found, 3 path not found, 4 too
// many open files, 5 access denied. The old program's interface, kept
// whole: the programs read and write through the file layer, and only the
// tests call these.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/machine.h"

namespace services {

namespace dos {
constexpr int16_t FileNotFound = 2;
constexpr int16_t PathNotFound = 3;
constexpr int16_t TooManyOpenFiles = 4;
constexpr int16_t AccessDenied = 5;
constexpr int16_t InvalidHandle = 6;
}  // namespace dos

// Opens an existing file for reading and writing. Success: handle >= 5 and
// error 0. Failure: both hold the error number. The name is taken up to a
// zero byte, if it has one.
void FileOpen(platform::Machine& machine, const std::string& name, int16_t& handle, int16_t& error);
void FileClose(platform::Machine& machine, int16_t handle);
// Reads up to count bytes at the current position into the buffer; at the
// end of the file fewer or none, the rest of the buffer keeps its bytes.
// Returns the number read (callers that mirror the old program ignore it).
uint16_t FileRead(platform::Machine& machine, int16_t handle, uint16_t count, std::span<uint8_t> buffer);
// Reads two or one bytes into the low bytes of the variable.
void FileReadWord(platform::Machine& machine, int16_t handle, int16_t& buffer);
void FileReadByte(platform::Machine& machine, int16_t handle, int16_t& buffer);
// Position high x 65,536 + low (low unsigned).
void FileSeek(platform::Machine& machine, int16_t handle, int16_t high, int16_t low);
// The buffer holds a zero-terminated name at its start: open, read up to
// count bytes over it, close. Returns 0 or the error of the step that
// failed; the file is closed on every path.
int16_t LoadFileInPlace(platform::Machine& machine, std::span<uint8_t> buffer, uint16_t count);

}  // namespace services
