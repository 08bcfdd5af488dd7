/*
 * Turns a text source into pictures in one pass over its lines. Each `key` line fills a slot in a
 * table indexed by character, and each `image` line takes the ten lines after it and translates
 * their characters through that table. A key must therefore stand above the first image that uses
 * it. The first fault throws, so a caller gets the required number of pictures or none.
 */
#include "picture_source.h"

#include <array>
#include <optional>

#include "source_lines.h"
#include "tool_error.h"

namespace mbkassets {

namespace {

std::string Quoted(char c) { return std::string("'") + c + "'"; }

}  // namespace

std::vector<Picture> ParsePictureSource(const std::filesystem::path& file, int requiredCount) {
  const auto lines = ReadSourceLines(file);
  std::array<std::optional<uint8_t>, 256> keys{};
  std::vector<Picture> pictures;
  // Starts at 1 so that the count error has a line to name even when the source holds no image.
  int lastImageLine = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    if (IsCommentOrBlank(line)) continue;
    const auto words = SplitWords(line.text);
    if (words[0] == "key") {
      if (words.size() != 3 || words[1].size() != 1)
        FailAt(file, line.number, "expected 'key C N': one character and a palette index");
      const auto index = ParseNumber(words[2], 0, 255);
      if (!index) FailAt(file, line.number, "palette index '" + words[2] + "' is not a number 0..255");
      // The cast keeps a byte above 127 from becoming a negative index where char is signed.
      auto& key = keys[static_cast<uint8_t>(words[1][0])];
      if (key) FailAt(file, line.number, "key " + Quoted(words[1][0]) + " is already defined");
      key = static_cast<uint8_t>(*index);
    } else if (words[0] == "image") {
      lastImageLine = line.number;
      Picture picture;
      for (int y = 0; y < PictureSide; ++y) {
        // Moves the outer loop's index too, so rows skip the comment test: a row starting with '#'
        // is pixels, and a blank one fails for its length.
        if (++i >= lines.size()) FailAt(file, line.number, "the image ends after " + std::to_string(y) + " of 10 rows");
        const auto& row = lines[i];
        if (row.text.size() != PictureSide)
          FailAt(file, row.number,
                 "row " + std::to_string(y + 1) + " has " + std::to_string(row.text.size()) + " characters, not 10");
        for (int x = 0; x < PictureSide; ++x) {
          const char c = row.text[x];
          const auto& key = keys[static_cast<uint8_t>(c)];
          if (!key) FailAt(file, row.number, "unknown key " + Quoted(c) + " in column " + std::to_string(x + 1));
          picture.pixels[y * PictureSide + x] = *key;
        }
      }
      pictures.push_back(picture);
    } else {
      FailAt(file, line.number, "expected 'key', 'image' or a comment, found '" + words[0] + "'");
    }
  }
  if (static_cast<int>(pictures.size()) != requiredCount)
    FailAt(file, lastImageLine,
           std::to_string(pictures.size()) + " images, the editor needs exactly " + std::to_string(requiredCount));
  return pictures;
}

}  // namespace mbkassets
