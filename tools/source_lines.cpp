/*
 * Splits a text source into numbered lines, words and small numbers for a parser. Blank and
 * comment lines are kept, so the numbers match the file, and the caller skips them with
 * IsCommentOrBlank.
 */
#include "source_lines.h"

#include <fstream>

#include "tool_error.h"

namespace mbkassets {

std::vector<SourceLine> ReadSourceLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file.string() + ": cannot open the file");
  std::vector<SourceLine> lines;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
    lines.push_back({number, text});
  }
  // The loop ends alike at the end of the file and on a read error; bad() tells them apart.
  if (in.bad()) Fail(file.string() + ": cannot read the file");
  return lines;
}

bool IsCommentOrBlank(const SourceLine& line) { return line.text.empty() || line.text[0] == '#'; }

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Blanks at the end of the text leave an empty run, which is no word.
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::optional<int> ParseNumber(std::string_view word, int min, int max) {
  // Four digits at most keep value within 9999, so it cannot overflow; "0255" gives 255 but
  // "00255" is refused.
  if (word.empty() || word.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace mbkassets
