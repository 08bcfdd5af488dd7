// Which names of a folder are level files the load reaches: one rule for
// the listing and the load.
#include "level/names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/case_names.h"

namespace level {
namespace {

struct NameCase {
  const char* name;  // of the case
  const char* fileName;
  const char* base;  // nullptr: not a level the load can reach
};

// GoogleTest finds this through the namespace of NameCase and calls it to show a parameter;
// without it a failure would show the raw bytes of the struct, which are three pointers.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.fileName << '"'; }

class LoadableLevelName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LoadableLevelName, IsTheBaseThatCanBeTyped) {
  const NameCase& c = GetParam();
  const auto base = LoadableLevelBase(c.fileName);
  // nullptr has to be tested first, because a std::string cannot be made from it. For a refused
  // name both functions are asked, so the yes-or-no answer must agree with the missing base.
  if (c.base == nullptr) {
    EXPECT_EQ(base, std::nullopt);
    EXPECT_FALSE(IsLoadableLevelName(c.fileName));
  } else {
    EXPECT_EQ(base, std::optional<std::string>(c.base));
  }
}

// Built from MaxLevelName, so the two lengths sit on either side of the limit even if it changes.
// NameCase keeps bare pointers into these strings, so they must outlive the tests, as namespace
// scope ensures.
const std::string Longest(MaxLevelName, 'x');
const std::string TooLong(MaxLevelName + 1, 'x');
const std::string LongestFile = Longest + ".lvl";
const std::string TooLongFile = TooLong + ".lvl";
const std::string LongestCase = "NameOf" + std::to_string(MaxLevelName) + "Characters";
const std::string TooLongCase = "NameOf" + std::to_string(MaxLevelName + 1) + "Characters";

INSTANTIATE_TEST_SUITE_P(
    Names, LoadableLevelName,
    ::testing::Values(NameCase{"LowerCase", "maze.lvl", "maze"}, NameCase{"UpperCase", "LEVEL1.LVL", "LEVEL1"},
                      NameCase{"MixedCase", "mixed.Lvl", "mixed"}, NameCase{"TwoWords", "two words.lvl", "two words"},
                      NameCase{LongestCase.c_str(), LongestFile.c_str(), Longest.c_str()},
                      NameCase{TooLongCase.c_str(), TooLongFile.c_str(), nullptr},
                      NameCase{"Hidden", ".hidden.lvl", nullptr}, NameCase{"TwoDots", "my.level.lvl", nullptr},
                      NameCase{"ExtensionAlone", ".lvl", nullptr}, NameCase{"LeadingBlank", " lead.lvl", nullptr},
                      NameCase{"TrailingBlank", "trail .lvl", nullptr},
                      NameCase{"NotAscii", "caf\xc3\xa9.lvl", nullptr}, NameCase{"Tab", "tab\t.lvl", nullptr},
                      NameCase{"CreatureFile", "maze.cre", nullptr}, NameCase{"TemporaryFile", "maze.lvl.tmp", nullptr},
                      NameCase{"NoExtension", "maze", nullptr}),
    testsupport::NameField());

TEST(FindLevelFile, TakesTheLowerCaseSpellingFirstAndThenAnyOther) {
  // maze.LVL stands before maze.lvl here, so a search that took the first match would give the
  // wrong one.
  const std::vector<std::string> names = {"LEVEL1.LVL", "LEVEL1.CRE", "maze.LVL", "maze.lvl", "Maze.cre", "x.Cre"};
  EXPECT_EQ(FindLevelFile(names, "LEVEL1", ".lvl"), "LEVEL1.LVL");
  EXPECT_EQ(FindLevelFile(names, "LEVEL1", ".cre"), "LEVEL1.CRE");
  EXPECT_EQ(FindLevelFile(names, "maze", ".lvl"), "maze.lvl");
  EXPECT_EQ(FindLevelFile(names, "x", ".cre"), "x.Cre");
  // The base is matched as typed.
  EXPECT_EQ(FindLevelFile(names, "level1", ".lvl"), std::nullopt);
  // Maze.cre is in the list, but the free choice of case covers the extension alone, and M is not
  // m.
  EXPECT_EQ(FindLevelFile(names, "maze", ".cre"), std::nullopt);
}

TEST(LoadableLevelFiles, ListsEachLevelTheLoadReachesOnce) {
  const std::vector<std::string> names = {"LEVEL1.LVL",  "LEVEL1.CRE",   "maze.LVL",         "maze.lvl",
                                          ".hidden.lvl", "my.level.lvl", ".x.lvl.tmpab12cd", "notes.txt"};
  // maze.LVL and maze.lvl share a base, so one entry stays, in the spelling FindLevelFile picks.
  // LEVEL1.CRE is no level by itself, and the last four fail by a leading dot, a second dot or the
  // extension.
  EXPECT_EQ(LoadableLevelFiles(names), (std::vector<std::string>{"LEVEL1.LVL", "maze.lvl"}));
}

}  // namespace
}  // namespace level
