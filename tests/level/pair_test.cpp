// Reading a level pair: the files found as the folder spells them, read and
// checked whole, every refusal in the words of one Describe, and the check
// of a file added to a level folder from elsewhere.
#include "level/pair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "level/format.h"
#include "level/names.h"
#include "tests/support/case_names.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace level {
namespace {

using testsupport::Bytes;
using Kind = PairRefusal::Kind;

// MOMBAK and one enemy on a grid of every block number.
Level Sample() {
  Level level;
  // i % 21 starts over after 21 cells, so the 493 cells go through 0 to 20 more than once and cell
  // 492 holds 9.
  for (int i = 0; i < CellCount; ++i) level.field.cells()[i] = static_cast<int16_t>(i % 21);
  level.creatures.count = 2;
  level.creatures.Record(1) = {true, Mombak, 3, 4};
  level.creatures.Record(2) = {true, 6, 30, 18};
  return level;
}

// GoogleTest builds this anew for each TEST_F, so the tests do not share folder_ or files_. Files
// are written through folder_ and read back through files_, the file system object that the
// functions under test are handed.
class LevelPair : public ::testing::Test {
 protected:
  void Write(const std::string& name, const Bytes& bytes) { folder_.Write(name, bytes); }
  // Both files come from the same Sample, so a loaded pair can be compared with Sample() as a
  // whole. The two names are given apart so that each can have its own spelling.
  void WriteSample(const std::string& levelName, const std::string& creatureName) {
    Write(levelName, EncodeLevel(Sample().field));
    Write(creatureName, EncodeCreatures(Sample().creatures));
  }
  std::filesystem::path At(const std::string& name) const { return folder_.path() / name; }

  testsupport::ScratchFolder folder_;
  services::PosixFileSystem files_;
};

TEST_F(LevelPair, IsFoundInLowerCaseFirstThenInAnyLetters) {
  WriteSample("LEVEL1.LVL", "LEVEL1.Cre");
  const auto upper = LoadLevelPair(files_, folder_.path(), "LEVEL1");
  ASSERT_TRUE(upper) << Describe(upper.error());
  EXPECT_EQ(*upper, Sample());

  // Beside a lower-case pair of the same base, the lower-case one is read.
  Write("LEVEL1.lvl", Bytes(LevelFileBytes, 0));
  // A count of 0, where the sample has 2 creatures, so the count read below tells which pair was
  // opened. The folder has to keep apart names that differ in case alone, or this pair would not
  // stand beside the first.
  Write("LEVEL1.cre", {0, 0});
  const PairNames names = FindLevelPair(files_, folder_.path(), "LEVEL1");
  EXPECT_EQ(names.level, "LEVEL1.lvl");
  EXPECT_EQ(names.creatures, "LEVEL1.cre");
  const auto lower = LoadLevelPair(files_, folder_.path(), "LEVEL1");
  ASSERT_TRUE(lower) << Describe(lower.error());
  EXPECT_EQ(lower->creatures.count, 0);

  // Neither there, or no folder at all: the lower-case names, whose read
  // tells what is missing.
  EXPECT_EQ(FindLevelPair(files_, folder_.path(), "level1").level, "level1.lvl");
  // The folder "none" was not made, so there is no listing to settle the spelling, and the name
  // falls back to the base with the lower-case extension.
  EXPECT_EQ(FindLevelPair(files_, At("none"), "x").creatures, "x.cre");
}

TEST_F(LevelPair, EachRefusalNamesTheFileAndIsToldInOneWording) {
  const std::string folder = folder_.path().string();
  struct Case {
    const char* what;
    Bytes level;  // empty: no level file
    Bytes creatures;
    // Without this flag an empty creatures vector would be written as a file of no bytes, which is
    // not the same as no file.
    bool noCreatureFile;
    Kind kind;
    std::string described;
  };
  const Bytes goodLevel(LevelFileBytes, 2);
  Bytes badLevel = goodLevel;
  // 21 is the first number past the blocks 0 to 20. A cell takes one byte in the file, so index
  // 100 is also the offset in the message.
  badLevel[100] = 21;
  // Creature files hold 16-bit numbers, low byte first: the count, then two coordinates and the
  // type of each creature. So the first type stands at offset 6, and 3 creatures need 2 + 3 x 6 =
  // 20 bytes.
  const Case cases[] = {
      {"no level file", {}, {0, 0}, false, Kind::Missing, "there is no level file " + folder + "/maze.lvl"},
      {"no creature file", goodLevel, {}, true, Kind::Missing, "there is no creature file " + folder + "/maze.cre"},
      {"a bad block",
       badLevel,
       {0, 0},
       false,
       Kind::Damaged,
       folder + "/maze.lvl: offset 100 holds 21, block number must be 0..20"},
      {"a bad creature type",
       goodLevel,
       {1, 0, 2, 0, 2, 0, 9, 0},
       false,
       Kind::Damaged,
       folder + "/maze.cre: offset 6 holds 9, creature type must be 1..7"},
      {"a creature file cut short",
       goodLevel,
       {3, 0, 2, 0, 2, 0, 1, 0},
       false,
       Kind::Damaged,
       folder + "/maze.cre: the file ends at byte 8, and 3 creatures need 20"},
      {"one creature cut short",
       goodLevel,
       {1, 0, 2, 0},
       false,
       Kind::Damaged,
       folder + "/maze.cre: the file ends at byte 4, and 1 creature needs 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The files of the case before must go, or a case without a file would find the old one.
    // remove returns false for a file that is not there, so the first round passes too.
    std::filesystem::remove(At("maze.lvl"));
    std::filesystem::remove(At("maze.cre"));
    if (!c.level.empty()) Write("maze.lvl", c.level);
    if (!c.noCreatureFile) Write("maze.cre", c.creatures);
    const auto loaded = LoadLevelPair(files_, folder_.path(), "maze");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, c.kind);
    EXPECT_EQ(Describe(loaded.error()), c.described);
  }

  // A file the file layer cannot read: the file and the system's reason.
  std::filesystem::remove(At("maze.cre"));
  // A folder in the file's place is there but cannot be read as a file, which gives EISDIR. The
  // good maze.lvl of the last case still exists, so the load gets past the level file to this one.
  std::filesystem::create_directory(At("maze.cre"));
  const auto folderRead = LoadLevelPair(files_, folder_.path(), "maze");
  ASSERT_FALSE(folderRead);
  EXPECT_EQ(folderRead.error().kind, Kind::Unreadable);
  EXPECT_EQ(Describe(folderRead.error()), folder + "/maze.cre: " + std::strerror(EISDIR));
}

TEST_F(LevelPair, AnOptionalCreatureFileThatIsMissingGivesNoCreaturesButADamagedOneIsRefused) {
  const PairReading optional{CreatureFile::Optional, std::nullopt};
  Write("maze.lvl", EncodeLevel(Sample().field));
  const auto alone = LoadLevelPair(files_, folder_.path(), "maze", optional);
  ASSERT_TRUE(alone) << Describe(alone.error());
  EXPECT_EQ(alone->field, Sample().field);
  EXPECT_EQ(alone->creatures, CreatureTable{});
  const auto bytes = ReadLevelPair(files_, folder_.path(), "maze", optional);
  ASSERT_TRUE(bytes);
  // A table without creatures could also come from a file whose count is 0; hasCreatures tells
  // that the file itself was missing.
  EXPECT_FALSE(bytes->hasCreatures);

  // The count 16, low byte first: one past the limit of 15.
  Write("maze.cre", {16, 0});
  const auto damaged = LoadLevelPair(files_, folder_.path(), "maze", optional);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().which, PairFile::Creatures);
  EXPECT_EQ(damaged.error().damage, (FormatError{0, 16, "creature count must be 0..15"}));
}

TEST_F(LevelPair, BytesPastTheFormatAreIgnoredUnlessALimitRefusesTheFile) {
  Bytes longLevel = EncodeLevel(Sample().field);
  // 493 + 10 makes 503 bytes. 99 is no block number, so the load below would fail if it checked
  // these bytes.
  longLevel.resize(LevelFileBytes + 10, 99);  // past the format: not read
  Write("maze.lvl", longLevel);
  Write("maze.cre", EncodeCreatures(Sample().creatures));
  const auto loaded = LoadLevelPair(files_, folder_.path(), "maze");
  ASSERT_TRUE(loaded) << Describe(loaded.error());
  EXPECT_EQ(*loaded, Sample());

  // With a limit every byte up to it is read, and a longer file refused.
  const auto read = ReadLevelPair(files_, folder_.path(), "maze", {CreatureFile::Required, 1000});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->level, longLevel);
  // 500 would be enough for the 493 bytes of the format, yet the file of 503 is refused: the limit
  // is held against the length of the file, not against what the format needs.
  const auto refused = ReadLevelPair(files_, folder_.path(), "maze", {CreatureFile::Required, 500});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Kind::Unreadable);
  EXPECT_EQ(Describe(refused.error()),
            folder_.path().string() + "/maze.lvl: it is 503 bytes long, more than the 500 it can hold");
}

TEST_F(LevelPair, OneFileAtATimeForADialogueThatAsksBetween) {
  WriteSample("maze.lvl", "maze.cre");
  const auto field = LoadLevelFile(files_, At("maze.lvl"));
  ASSERT_TRUE(field);
  EXPECT_EQ(*field, Sample().field);
  const auto records = LoadCreatureFile(files_, At("maze.cre"));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  // The vector counts from 0 and the table from 1, so entry 1 is Record(2).
  EXPECT_EQ((*records)[1], Sample().creatures.Record(2));
  const auto missing = LoadCreatureFile(files_, At("gone.cre"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::Missing);
  EXPECT_EQ(missing.error().which, PairFile::Creatures);
}

TEST(LevelPairInTheCurrentFolder, IsToldByItsNameAlone) {
  services::PosixFileSystem files;
  // With "." as the folder the message has no path before the name, unlike the messages for the
  // scratch folder. The test relies on there being no such file where it is run.
  const auto missing = LoadLevelPair(files, ".", "no_such_level_here");
  ASSERT_FALSE(missing);
  EXPECT_EQ(Describe(missing.error()), "there is no level file no_such_level_here.lvl");
}

TEST(SetCreatures, GivesTheCountAndRecordsAndKeepsThoseBeyond) {
  CreatureTable table;
  // The columns 11 to 14 make the four records differ, so one that was moved or overwritten shows
  // in the comparisons.
  for (int i = 1; i <= 4; ++i) table.Record(i) = {true, 3, static_cast<int16_t>(10 + i), 5};
  table.count = 4;
  const CreatureTable before = table;
  const std::vector<CreatureRecord> records = {{true, Mombak, 2, 2}, {true, 7, 30, 18}};
  SetCreatures(table, records);
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(table.Record(1), records[0]);
  EXPECT_EQ(table.Record(2), records[1]);
  EXPECT_EQ(table.Record(3), before.Record(3));
  EXPECT_EQ(table.Record(4), before.Record(4));
  SetCreatures(table, {});
  EXPECT_EQ(table.count, 0);
}

// The page's check of a file added from disk: the name the load prompt can
// reach, then the contents the load would take.
struct AddedCase {
  const char* name;
  std::string file;
  Bytes bytes;
  std::string refusal;  // empty: taken
};

class AddedFile : public ::testing::TestWithParam<AddedCase> {};

TEST_P(AddedFile, IsTakenOrRefusedInOneLine) {
  const AddedCase& c = GetParam();
  const auto checked = CheckLevelFile(c.file, c.bytes);
  if (c.refusal.empty()) {
    EXPECT_TRUE(checked) << Describe(checked.error());
  } else {
    // This has to stop the test before error() is read, since a file that was taken has no error.
    ASSERT_FALSE(checked);
    EXPECT_EQ(Describe(checked.error()), c.refusal);
  }
}

// 0 is a block number in range and the size is exact, so in the cases that use this grid the name
// alone decides.
const Bytes Grid(LevelFileBytes, 0);
const Bytes Creatures = {1, 0, 2, 0, 2, 0, 1, 0};
const std::string Longest(MaxLevelName, 'x');
const std::string TooLong(MaxLevelName + 1, 'x');
const std::string Fifty(50, 'y');
const std::string PromptRefuses =
    ": the load prompt cannot take that name (at most 42 characters, no dots, no blanks at either end, keyboard "
    "letters only)";

// bad.lvl is both too short, 100 bytes of 493, and full of 99s; the refusal names the block at
// offset 0, not the length. big.lvl is 65536 + 1 zeros, each a block in range, so its size is the
// one thing against it.
INSTANTIATE_TEST_SUITE_P(
    Page, AddedFile,
    ::testing::Values(AddedCase{"LevelFile", "story.lvl", Grid, ""},
                      AddedCase{"CreatureFile", "story.cre", Creatures, ""},
                      AddedCase{"UpperCaseLevelFile", "LEVEL1.LVL", Grid, ""},
                      AddedCase{"UpperCaseCreatureFile", "LEVEL1.CRE", Creatures, ""},
                      AddedCase{"NameOf42Characters", Longest + ".lvl", Grid, ""},
                      AddedCase{"NameOf43Characters", TooLong + ".lvl", Grid, TooLong + ".lvl" + PromptRefuses},
                      AddedCase{"CreatureFileOf43Characters", TooLong + ".cre", Creatures,
                                TooLong + ".cre" + PromptRefuses},
                      AddedCase{"NameOf50Characters", Fifty + ".lvl", Grid, Fifty + ".lvl" + PromptRefuses},
                      AddedCase{"TwoDots", "two.dots.lvl", Grid, "two.dots.lvl" + PromptRefuses},
                      AddedCase{"BlankAtTheEnd", "story .lvl", Grid, "story .lvl" + PromptRefuses},
                      AddedCase{"LetterNotOnTheKeyboard", "caf\xc3\xa9.lvl", Grid, "caf\xc3\xa9.lvl" + PromptRefuses},
                      AddedCase{"NoBase", ".lvl", Grid, ".lvl: only .lvl and .cre files are levels"},
                      AddedCase{"OtherExtension", "story.txt", Grid, "story.txt: only .lvl and .cre files are levels"},
                      AddedCase{"DamagedLevelFile", "bad.lvl", Bytes(100, 99),
                                "bad.lvl: offset 0 holds 99, block number must be 0..20"},
                      AddedCase{"CreatureFileCutShort",
                                "story.cre",
                                {3, 0, 2, 0, 2, 0, 1, 0},
                                "story.cre: the file ends at byte 8, and 3 creatures need 20"},
                      AddedCase{"FileFarTooLarge", "big.lvl", Bytes(LargestAddedFile + 1, 0),
                                "big.lvl: 65537 bytes is too large for a level file"}),
    testsupport::NameField());

}  // namespace
}  // namespace level
