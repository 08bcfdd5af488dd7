// The names of a level's files: which base names a user can type, which
// files of a folder the load finds for one, and so which it lists. One rule
// for the load, the save and the listing, so that every name listed can be
// loaded and every level saved is listed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace level {

// The longest base name the load prompt has room for on its row.
constexpr size_t MaxLevelName = 42;

// Why a typed base name (blanks around it already dropped) cannot name a
// level, or an empty string: an extension ("."), a folder ("/"), or
// nothing at all.
std::string LevelNameRefusal(const std::string& base);

// The file of base + extension (".lvl" or ".cre") among the names of a
// folder: the name as the editor writes it, lower case, or else one whose
// extension is in other letters ("LEVEL1.LVL", as DOS wrote it). The base
// is matched exactly.
std::optional<std::string> FindLevelFile(const std::vector<std::string>& names, const std::string& base,
                                         const std::string& extension);
// Whether a name is a base and the extension in any letters after it, as
// FindLevelFile matches a name spelt otherwise: "LEVEL1.LVL" for ".lvl".
bool HasLevelExtension(std::string_view name, std::string_view extension);

// The base name of a ".lvl" file (any case of the extension) that can be
// typed at the load prompt, or nothing: no "." or "/" in it, no blank at
// either end, only characters a prompt takes, at most MaxLevelName.
std::optional<std::string> LoadableLevelBase(const std::string& fileName);
// That rule in words, for a message that refuses a name by it.
extern const char* const LevelNameRule;
inline bool IsLoadableLevelName(const std::string& fileName) { return LoadableLevelBase(fileName).has_value(); }

// The level files among the names of a folder that the load reaches:
// loadable names, and of two spellings of one level the one it takes.
std::vector<std::string> LoadableLevelFiles(const std::vector<std::string>& names);

}  // namespace level
