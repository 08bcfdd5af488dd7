// Typed numbers: the parser agrees with a plain reading of the line, and
// the prompt only ever returns a number it accepted.
#include <cctype>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"

namespace {

// Blanks, an optional sign, digits, blanks: the slow, obviously right way.
bool Reference(const std::string& line, long& value) {
  size_t i = 0, n = line.size();
  while (i < n && line[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  size_t digits = 0;
  long v = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(line[i]))) {
    if (v < 100000) v = v * 10 + (line[i] - '0');
    ++i;
    ++digits;
  }
  while (i < n && line[i] == ' ') ++i;
  if (digits == 0 || i != n) return false;
  value = negative ? -v : v;
  return value >= -32768 && value <= 32767;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  long expected = 0;
  const std::optional<int16_t> parsed = platform::ParseInt16(line);
  if (parsed.has_value() != Reference(line, expected) || (parsed && *parsed != expected)) std::abort();

  // The printable part of the line typed at the prompt, then a number that
  // is surely fine: the prompt returns the first line that is a number.
  std::string typed;
  for (char c : line)
    if (c >= 32 && c <= 126 && typed.size() < 60) typed += c;
  long typedValue = 0;
  bool typedOk = Reference(typed, typedValue);
  platform::HeadlessHost host;
  platform::Machine machine(host);
  machine.SetMode(platform::VideoMode::Text);
  host.Text(typed).Enter().Text("7").Enter();
  int16_t got = platform::InputNumber(machine, "Number", platform::QuestionMark::Yes);
  if (got != (typedOk ? typedValue : 7)) std::abort();
  return 0;
}
