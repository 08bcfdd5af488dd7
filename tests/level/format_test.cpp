/*
 * Checks the byte formats of level and creature files from three sides: encoding, decoding and
 * listing a file's problems. Values go from a LevelField or CreatureTable through the encoders and
 * back through the decoders, while bytes written out by hand fix the layout, so that a mistake
 * shared by encoder and decoder shows too. A decoder gives one error with its offset and value;
 * the problem lists go on through the file and are stricter about its length and a missing MOMBAK.
 * The last test holds the two against each other on random bytes.
 */
#include "level/format.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "tests/support/file_bytes.h"

namespace level {
namespace {

namespace fs = std::filesystem;
using Bytes = testsupport::Bytes;

// ---- the codec ----

LevelField RandomLevel(std::mt19937& random) {
  LevelField field;
  // The remainder keeps each cell a block number that DecodeLevel accepts; anything higher would
  // make the round trip fail for the wrong reason.
  for (int16_t& cell : field.cells()) cell = static_cast<int16_t>(random() % BlockCount);
  return field;
}

// A table as the editor keeps it: MOMBAK, if any, in record 1; stale
// records past the count, which a save must not write.
CreatureTable RandomTable(std::mt19937& random) {
  CreatureTable table;
  // The + 1 lets a full table come up as well as an empty one.
  table.count = static_cast<int16_t>(random() % (MaxCreatures + 1));
  const bool mombak = random() % 2 == 0;
  for (int i = 1; i <= MaxCreatures; ++i) {
    CreatureRecord& record = table.Record(i);
    record.inUse = true;
    // Enemies get 2 + 0..5, so types 2..7. Type 1 can come up in record 1 alone, because the
    // decoder refuses a MOMBAK in any later record.
    record.type = static_cast<int16_t>(i == 1 && mombak ? Mombak : 2 + random() % 6);
    record.column = static_cast<int16_t>(FirstColumn + random() % Columns);
    record.row = static_cast<int16_t>(FirstRow + random() % Rows);
  }
  return table;
}

TEST(LevelFormat, RandomLevelsSurviveEncodeAndDecode) {
  // A fixed seed gives the same 300 levels on each run, so a failing round can be repeated.
  std::mt19937 random(20261220);
  for (int round = 0; round < 300; ++round) {
    const LevelField field = RandomLevel(random);
    const CreatureTable table = RandomTable(random);

    const Bytes levelBytes = EncodeLevel(field);
    const Bytes creatureBytes = EncodeCreatures(table);
    // One byte for each of 29 columns by 17 rows: 29 * 17 = 493.
    ASSERT_EQ(levelBytes.size(), 493u);
    // Two bytes of count, then three words a record. A table of 15 makes 2 + 90 = 92 bytes, with
    // nothing for the records past the count.
    ASSERT_EQ(creatureBytes.size(), 2u + 6u * table.count);

    const auto level = DecodeLevel(levelBytes);
    ASSERT_TRUE(level.has_value()) << level.error().message;
    EXPECT_EQ(level.value(), field);
    const auto creatures = DecodeCreatures(creatureBytes);
    ASSERT_TRUE(creatures.has_value()) << creatures.error().message;
    // Stops the test on a wrong size, since the loop below indexes the decoded records by the
    // table's count.
    ASSERT_EQ(creatures.value().size(), static_cast<size_t>(table.count));
    // The table numbers its records from 1, the decoded vector from 0.
    for (int i = 1; i <= table.count; ++i) EXPECT_EQ(creatures.value()[i - 1], table.Record(i)) << "record " << i;
  }
}

// The field's first cell is (2, 2), so a cell's offset is (row - 2) * 29 + (column - 2). Cell (5,
// 10) lands at 8 * 29 + 3 = 235, and the last one, (30, 18), at 16 * 29 + 28 = 492.
TEST(LevelFormat, CellsGoRowByRowOneBytePerCell) {
  LevelField field;
  field.At(2, 2) = 1;
  field.At(30, 2) = 2;
  field.At(2, 3) = 3;
  field.At(5, 10) = 20;
  field.At(30, 18) = 19;
  const Bytes bytes = EncodeLevel(field);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[28], 2);
  EXPECT_EQ(bytes[29], 3);
  EXPECT_EQ(bytes[8 * 29 + 3], 20);
  EXPECT_EQ(bytes[492], 19);
}

TEST(LevelFormat, MombakAndTwoEnemiesMakeTwentyLittleEndianBytes) {
  CreatureTable table;
  table.count = 3;
  table.Record(1) = {true, 1, 2, 2};
  table.Record(2) = {true, 3, 30, 18};
  table.Record(3) = {true, 7, 10, 5};
  table.Record(4) = {true, 5, 4, 4};  // past the count: not written
  // The file's order is column, row, type, while a CreatureRecord is written here with its type
  // before the column: {true, 3, 30, 18} becomes 30, 0, 18, 0, 3, 0.
  const Bytes expected = {3, 0, 2, 0, 2, 0, 1, 0, 30, 0, 18, 0, 3, 0, 10, 0, 5, 0, 7, 0};
  EXPECT_EQ(EncodeCreatures(table), expected);

  // The way back starts from the literal bytes and not from the encoder's output, so the decoder's
  // word order is tested on its own.
  const auto decoded = DecodeCreatures(expected);
  ASSERT_TRUE(decoded.has_value());
  const std::vector<CreatureRecord> records = {{true, 1, 2, 2}, {true, 3, 30, 18}, {true, 7, 10, 5}};
  EXPECT_EQ(decoded.value(), records);
}

TEST(LevelFormat, EncodedSizesAreExact) {
  EXPECT_EQ(EncodeLevel(LevelField{}).size(), 493u);
  for (int count = 0; count <= MaxCreatures; ++count) {
    CreatureTable table;
    table.count = static_cast<int16_t>(count);
    for (int i = 1; i <= MaxCreatures; ++i) table.Record(i) = {true, static_cast<int16_t>(i == 1 ? 1 : 2), 2, 2};
    EXPECT_EQ(EncodeCreatures(table).size(), 2u + 6u * count);
  }
}

// DecodeLevel takes a level of any shorter length, even none, and leaves the rest block 0.
// LevelFileProblems still reports such a file for its length.
TEST(LevelFormat, ShortFilesReadTheMissingBytesAsZero) {
  const auto empty = DecodeLevel(Bytes{});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty.value(), LevelField{});

  const Bytes start = {4, 5, 6};
  const auto shortLevel = DecodeLevel(start);
  ASSERT_TRUE(shortLevel.has_value());
  LevelField expected;
  expected.At(2, 2) = 4;
  expected.At(3, 2) = 5;
  expected.At(4, 2) = 6;
  EXPECT_EQ(shortLevel.value(), expected);

  // A missing count, or a lone zero byte of it, reads as no creatures, and no creatures need no
  // records. A lone byte 3 is refused, as the next test shows, because it asks for 20 bytes.
  for (const Bytes& noCount : {Bytes{}, Bytes{0}}) {
    const auto creatures = DecodeCreatures(noCount);
    ASSERT_TRUE(creatures.has_value());
    EXPECT_TRUE(creatures.value().empty());
  }
}

// A creature file that ends before its records do is refused for what it
// is, not for the zeros that a read past its end would give; that holds
// also when the missing bytes would have made a valid creature.
TEST(LevelFormat, CreatureFilesShorterThanTheirCountAreRefused) {
  // The fields endsAt, count and needed are matched against the error's offset, value and needed:
  // where the file stops, how many creatures it announces and how many bytes those take.
  struct ShortCase {
    const char* what;
    Bytes bytes;
    size_t endsAt;
    int count;
    size_t needed;
    const char* told;
  };
  // Announces 15 creatures but holds three: 2 + 3 * 6 = 20 bytes, where 2 + 15 * 6 = 92 are
  // needed.
  Bytes fifteenWithThree = {15, 0};
  for (int i = 0; i < 3; ++i) fifteenWithThree.insert(fifteenWithThree.end(), {3, 0, 4, 0, 2, 0});
  const ShortCase cases[] = {
      {"15 with three records", fifteenWithThree, 20, 15, 92, "the file ends at byte 20, and 15 creatures need 92"},
      {"the high byte of the type cut off",
       {1, 0, 2, 0, 2, 0, 1},
       7,
       1,
       8,
       "the file ends at byte 7, and 1 creature needs 8"},
      {"the count's high byte cut off", {3}, 1, 3, 20, "the file ends at byte 1, and 3 creatures need 20"},
  };
  for (const ShortCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = DecodeCreatures(c.bytes);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().offset, c.endsAt);
    EXPECT_EQ(decoded.error().value, c.count);
    EXPECT_EQ(decoded.error().needed, c.needed);
    EXPECT_EQ(Describe(decoded.error()), c.told);
  }
  // A value out of range says where it is.
  const auto bad = DecodeCreatures(Bytes{1, 0, 31, 0, 2, 0, 1, 0});
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(Describe(bad.error()), "offset 2 holds 31, creature column must be 2..30");
}

TEST(LevelFormat, BytesPastTheFormatAreIgnored) {
  // The filler 0xFF is no block number, so a decoder that read beyond byte 492 would refuse the
  // file.
  Bytes level(600, 0xFF);
  std::fill(level.begin(), level.begin() + 493, 12);
  const auto decodedLevel = DecodeLevel(level);
  ASSERT_TRUE(decodedLevel.has_value());
  EXPECT_EQ(decodedLevel.value().At(30, 18), 12);

  // One record, then the tail of an older, longer file with a bad record.
  const Bytes creatures = {1, 0, 3, 0, 4, 0, 1, 0, 99, 0, 99, 0, 99, 0};
  // The count of 1 ends the format at byte 2 + 6 = 8. The 99s from there on would be out of range
  // as a column, row or type.
  const auto decoded = DecodeCreatures(creatures);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded.value().size(), 1u);
}

struct BadLevelCase {
  size_t offset;
  uint8_t value;
};

TEST(LevelFormat, BlockNumbersAboveTwentyAreRefusedWithOffsetAndValue) {
  // The first byte, one in the middle and the last. 21 is the lowest number refused; 128 and 255
  // would come out negative if a cell's byte were read as signed.
  for (const BadLevelCase& c : {BadLevelCase{0, 21}, BadLevelCase{100, 255}, BadLevelCase{492, 128}}) {
    Bytes bytes(493, 1);
    bytes[c.offset] = c.value;
    const auto decoded = DecodeLevel(bytes);
    ASSERT_FALSE(decoded.has_value()) << c.offset;
    EXPECT_EQ(decoded.error().offset, c.offset);
    EXPECT_EQ(decoded.error().value, c.value);
    EXPECT_EQ(decoded.error().message, "block number must be 0..20");
  }
}

// The offset is that of the low byte of the word at fault, and the value is the whole word with
// its sign.
struct BadCreatureCase {
  const char* what;
  Bytes bytes;
  size_t offset;
  int value;
  const char* message;
};

TEST(LevelFormat, CreatureValuesOutsideTheTableAreRefused) {
  // Record 1 is MOMBAK at (2, 2); record 2 starts at offset 8.
  const BadCreatureCase cases[] = {
      {"count -1", {0xFF, 0xFF}, 0, -1, "creature count must be 0..15"},
      {"count 16", {16, 0}, 0, 16, "creature count must be 0..15"},
      {"count -32768", {0x00, 0x80}, 0, -32768, "creature count must be 0..15"},
      {"column 1", {1, 0, 1, 0, 2, 0, 1, 0}, 2, 1, "creature column must be 2..30"},
      {"column 31", {1, 0, 31, 0, 2, 0, 1, 0}, 2, 31, "creature column must be 2..30"},
      {"row 1", {1, 0, 2, 0, 1, 0, 1, 0}, 4, 1, "creature row must be 2..18"},
      {"row 19", {1, 0, 2, 0, 19, 0, 1, 0}, 4, 19, "creature row must be 2..18"},
      {"row -5", {1, 0, 2, 0, 0xFB, 0xFF, 1, 0}, 4, -5, "creature row must be 2..18"},
      {"type 0", {1, 0, 2, 0, 2, 0, 0, 0}, 6, 0, "creature type must be 1..7"},
      {"type 8", {1, 0, 2, 0, 2, 0, 8, 0}, 6, 8, "creature type must be 1..7"},
      {"type 8 in record 2", {2, 0, 2, 0, 2, 0, 1, 0, 3, 0, 3, 0, 8, 0}, 12, 8, "creature type must be 1..7"},
      {"MOMBAK in record 2", {2, 0, 2, 0, 2, 0, 3, 0, 3, 0, 3, 0, 1, 0}, 12, 1, "MOMBAK must be the first creature"},
      {"second MOMBAK", {2, 0, 2, 0, 2, 0, 1, 0, 3, 0, 3, 0, 1, 0}, 12, 1, "MOMBAK must be the first creature"},
  };
  for (const BadCreatureCase& c : cases) {
    const auto decoded = DecodeCreatures(c.bytes);
    ASSERT_FALSE(decoded.has_value()) << c.what;
    EXPECT_EQ(decoded.error().offset, c.offset) << c.what;
    EXPECT_EQ(decoded.error().value, c.value) << c.what;
    EXPECT_EQ(decoded.error().message, c.message) << c.what;
  }
}

// Decoding does not ask for a MOMBAK; it only refuses one out of place. CreatureFileProblems does
// report a table that has none.
TEST(LevelFormat, FifteenCreaturesWithoutMombakAreAccepted) {
  CreatureTable table;
  table.count = MaxCreatures;
  // Columns run from 3 to 17 on the bottom row, so each record differs from the others and stays
  // inside the field.
  for (int i = 1; i <= MaxCreatures; ++i) table.Record(i) = {true, 2, static_cast<int16_t>(i + 2), 18};
  const auto decoded = DecodeCreatures(EncodeCreatures(table));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded.value().size(), 15u);
}

// ---- every problem of a file, for the level tool's check ----

}  // namespace

// Readable in a failure: "offset 12, value 1: MOMBAK must be the first creature".
void PrintTo(const FormatError& e, std::ostream* out) {
  *out << "offset " << e.offset << ", value " << e.value << ": " << e.message;
}

namespace {

// Problems are expected in the order of their offsets, and an empty list means that nothing is
// wrong with the file.
struct ProblemCase {
  const char* what;
  Bytes bytes;
  std::vector<FormatError> problems;
};

Bytes SoundLevelBytes() { return Bytes(LevelFileBytes, 3); }

// Takes the bytes by value, so the caller's are left as they were. Each offset must lie inside
// them, for the index is not checked.
Bytes WithBytes(Bytes bytes, std::initializer_list<std::pair<size_t, uint8_t>> changes) {
  for (auto [offset, value] : changes) bytes[offset] = value;
  return bytes;
}

TEST(LevelFormat, LevelFileProblemsListsEveryBadBlockAndTheLength) {
  // A wrong length is told last, with the file's size as value and, as offset, the place where
  // file and format part: 492 for a file one byte short, 493 for one of 600 bytes. The 99 at byte
  // 550 is not listed, because it lies past the format.
  const ProblemCase cases[] = {
      {"sound", SoundLevelBytes(), {}},
      {"blocks 21 and 255 and 128",
       WithBytes(SoundLevelBytes(), {{0, 21}, {100, 255}, {492, 128}}),
       {{0, 21, "block number must be 0..20"},
        {100, 255, "block number must be 0..20"},
        {492, 128, "block number must be 0..20"}}},
      {"one byte short", Bytes(492, 0), {{492, 492, "file is 492 bytes long, must be 493"}}},
      {"empty", Bytes{}, {{0, 0, "file is 0 bytes long, must be 493"}}},
      {"a bad block in a long file",
       WithBytes(Bytes(600, 0), {{5, 40}, {550, 99}}),
       {{5, 40, "block number must be 0..20"}, {493, 600, "file is 600 bytes long, must be 493"}}},
  };
  for (const ProblemCase& c : cases) EXPECT_EQ(LevelFileProblems(c.bytes), c.problems) << c.what;
}

TEST(LevelFormat, CreatureFileProblemsListsEveryBadValueAndTheLength) {
  // A count out of range is the only problem told, since the expected length and the records
  // depend on it. Otherwise the length follows from the count: with one creature 8 bytes are due,
  // so a file of 5 is faulted at offset 5 and one of 10 at offset 8. An empty file, an empty table
  // and a table of enemies alone are listed here although DecodeCreatures takes them.
  const ProblemCase cases[] = {
      {"MOMBAK alone", {1, 0, 2, 0, 2, 0, 1, 0}, {}},
      {"MOMBAK and an enemy in the far corner", {2, 0, 2, 0, 2, 0, 1, 0, 30, 0, 18, 0, 7, 0}, {}},
      {"count 16", {16, 0}, {{0, 16, "creature count must be 0..15"}}},
      {"count -1 in a long file", Bytes{0xFF, 0xFF, 1, 2, 3}, {{0, -1, "creature count must be 0..15"}}},
      {"column, row and type all out of range in two records",
       {2, 0, 1, 0, 19, 0, 1, 0, 31, 0, 0xFB, 0xFF, 8, 0},
       {{2, 1, "creature column must be 2..30"},
        {4, 19, "creature row must be 2..18"},
        {8, 31, "creature column must be 2..30"},
        {10, -5, "creature row must be 2..18"},
        {12, 8, "creature type must be 1..7"}}},
      {"empty table", {0, 0}, {{0, 0, "no MOMBAK: the table is empty"}}},
      {"enemies only",
       {2, 0, 2, 0, 2, 0, 3, 0, 4, 0, 4, 0, 5, 0},
       {{6, 3, "no MOMBAK: record 1 must be MOMBAK (type 1)"}}},
      {"MOMBAK not first", {2, 0, 2, 0, 2, 0, 3, 0, 4, 0, 4, 0, 1, 0}, {{12, 1, "MOMBAK must be the first creature"}}},
      {"a second and a third MOMBAK",
       {3, 0, 2, 0, 2, 0, 1, 0, 4, 0, 4, 0, 1, 0, 5, 0, 5, 0, 1, 0},
       {{12, 1, "a second MOMBAK (the first is at offset 6)"}, {18, 1, "a second MOMBAK (the first is at offset 6)"}}},
      {"empty file", Bytes{}, {{0, 0, "file is 0 bytes long, must be at least 2"}}},
      {"one byte", Bytes{0}, {{1, 1, "file is 1 bytes long, must be at least 2"}}},
      // The record is cut in the middle of its row: the column is checked,
      // the rest is told once by the length, and no MOMBAK is claimed missing.
      {"cut in the middle of a record",
       {1, 0, 40, 0, 3},
       {{2, 40, "creature column must be 2..30"}, {5, 5, "file is 5 bytes long, must be 8"}}},
      {"tail of an older file", {1, 0, 2, 0, 2, 0, 1, 0, 9, 9}, {{8, 10, "file is 10 bytes long, must be 8"}}},
  };
  for (const ProblemCase& c : cases) EXPECT_EQ(CreatureFileProblems(c.bytes), c.problems) << c.what;
}

TEST(LevelFormat, ProblemListsAgreeWithTheDecodersOnWhatTheyRefuse) {
  // Wherever a decoder refuses a file of the exact length, the first
  // problem listed is the one it names.
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    Bytes level = SoundLevelBytes();
    // Of the values 0..39, those up to 20 leave the level sound and 21..39 spoil it, so both
    // outcomes turn up often.
    level[random() % level.size()] = static_cast<uint8_t>(random() % 40);
    const auto decoded = DecodeLevel(level);
    const auto problems = LevelFileProblems(level);
    // Agreement in both directions can be asked here because the length is exact; a short level
    // would decode and yet have a problem.
    ASSERT_EQ(decoded.has_value(), problems.empty());
    if (!decoded) {
      EXPECT_EQ(problems.front(), decoded.error());
    }

    const int count = 1 + static_cast<int>(random() % MaxCreatures);
    // The count is 1..15, so its high byte is zero. The records that follow match it exactly, with
    // words of 0..32 that fall on both sides of each range.
    Bytes creatures = {static_cast<uint8_t>(count), 0};
    for (int i = 0; i < count; ++i)
      for (int word = 0; word < 3; ++word) creatures.insert(creatures.end(), {static_cast<uint8_t>(random() % 33), 0});
    const auto records = DecodeCreatures(creatures);
    const auto listed = CreatureFileProblems(creatures);
    // Checked one way only: a table without a MOMBAK decodes and still has a problem listed.
    if (!records) {
      ASSERT_FALSE(listed.empty());
      // The decoder words MOMBAK's place one way only.
      FormatError first = listed.front();
      // The list tells a second MOMBAK from a misplaced one, and the decoder does not. Only the
      // words are brought into line; offset and value must already agree.
      if (first.message.starts_with("a second MOMBAK")) first.message = "MOMBAK must be the first creature";
      EXPECT_EQ(first, records.error());
    }
  }
}

}  // namespace
}  // namespace level
