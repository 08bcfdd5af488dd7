// Line-by-line reading of the readable sources under assets/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mbkassets {

struct SourceLine {
  int number = 0;    // 1-based
  std::string text;  // trailing whitespace (and a CR) removed
};

std::vector<SourceLine> ReadSourceLines(const std::filesystem::path& file);

// Blank lines and lines starting with '#'.
bool IsCommentOrBlank(const SourceLine& line);

// The line split at runs of blanks and tabs.
std::vector<std::string> SplitWords(std::string_view text);

// A plain decimal number within min..max; nullopt for anything else.
std::optional<int> ParseNumber(std::string_view word, int min, int max);

}  // namespace mbkassets
