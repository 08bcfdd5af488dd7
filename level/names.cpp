/*
 * Decides which file names can stand for levels and finds the file that belongs to a level's name.
 * The extension matches in either case of its letters, the rest of the name only exactly.
 * LoadableLevelFiles runs each name through LoadableLevelBase and then FindLevelFile, so that it
 * lists just the files that a search by their base would find.
 */
#include "level/names.h"

#include <algorithm>

namespace level {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

std::string LevelNameRefusal(const std::string& base) {
  if (base.find('.') != std::string::npos) return "Extensions are not allowed !";
  if (base.find('/') != std::string::npos) return "Folder names are not allowed !";
  return {};
}

std::optional<std::string> FindLevelFile(const std::vector<std::string>& names, const std::string& base,
                                         const std::string& extension) {
  const std::string written = base + extension;
  // The exact spelling wins wherever it stands in the list; failing that, the first name with the
  // extension in other case is taken.
  if (std::find(names.begin(), names.end(), written) != names.end()) return written;
  for (const std::string& name : names)
    if (name.size() == written.size() && name.compare(0, base.size(), base) == 0 && HasLevelExtension(name, extension))
      return name;
  return std::nullopt;
}

bool HasLevelExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && SameLetters(name.substr(name.size() - extension.size()), extension);
}

const char* const LevelNameRule =
    "a level name is 1 to 42 printable characters, without '.' or '/' and without a blank at either end";

std::optional<std::string> LoadableLevelBase(const std::string& fileName) {
  constexpr size_t ExtensionLength = 4;  // ".lvl"
  // A bare ".lvl" is refused here, so `base` has at least one character and front() and back() are
  // valid.
  if (fileName.size() <= ExtensionLength || !SameLetters(fileName.substr(fileName.size() - ExtensionLength), ".lvl"))
    return std::nullopt;
  const std::string base = fileName.substr(0, fileName.size() - ExtensionLength);
  if (base.size() > MaxLevelName || !LevelNameRefusal(base).empty()) return std::nullopt;
  if (base.front() == ' ' || base.back() == ' ') return std::nullopt;
  for (char c : base)
    if (c < 32 || c > 126) return std::nullopt;
  return base;
}

std::vector<std::string> LoadableLevelFiles(const std::vector<std::string>& names) {
  std::vector<std::string> levels;
  for (const std::string& name : names) {
    const auto base = LoadableLevelBase(name);
    // With both "a.LVL" and "a.lvl" in the list, only "a.lvl" is kept, since the search for "a"
    // returns it for both.
    if (base && FindLevelFile(names, *base, ".lvl") == name) levels.push_back(name);
  }
  return levels;
}

}  // namespace level
