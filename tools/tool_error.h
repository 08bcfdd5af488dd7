// Every fault the tool finds ends the run with one message. Faults in a
// source file carry its name and line, so a build log points at the line.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace mbkassets {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& message) { throw ToolError(message); }

[[noreturn]] inline void FailAt(const std::filesystem::path& file, int line, const std::string& message) {
  throw ToolError(file.string() + ":" + std::to_string(line) + ": " + message);
}

}  // namespace mbkassets
