/*
 * Tests the level codec and the saving and reading of level files on disk. The codec tests build a
 * LevelField or CreatureTable, encode it or write the bytes by hand, and compare the decoded
 * result or the refusal's offset, value and message. The disk tests share a fixture that gives
 * each test its own temporary folder with an old and a new pair of contents. They run
 * SaveLevelPair through a file layer, either the real one or a subclass that trickles, fails or
 * kills. A refused save must name the file and reason, leave the old pair byte for byte, and add
 * no entry to the folder.
 */
#include "editor/level_format.h"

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

namespace editor {
namespace {

namespace fs = std::filesystem;
using Bytes = testsupport::Bytes;

// ---- the codec ----

LevelField RandomLevel(std::mt19937& random) {
  LevelField field;
  // The remainder keeps every cell below BlockCount, so the decoder has no cause to refuse a
  // generated level.
  for (int16_t& cell : field.cells()) cell = static_cast<int16_t>(random() % BlockCount);
  return field;
}

// A table as the editor keeps it: MOMBAK, if any, in record 1; stale
// records past the count, which a save must not write.
CreatureTable RandomTable(std::mt19937& random) {
  CreatureTable table;
  // The modulus is MaxCreatures + 1 so that both an empty table and a full one can come up.
  table.count = static_cast<int16_t>(random() % (MaxCreatures + 1));
  const bool mombak = random() % 2 == 0;
  for (int i = 1; i <= MaxCreatures; ++i) {
    CreatureRecord& record = table.Record(i);
    record.inUse = -1;
    // The decoder takes type 1 in the first record only, so the other records draw 2 + 0..5, which
    // gives 2..7. Without this split some rounds would be refused instead of compared.
    record.type = static_cast<int16_t>(i == 1 && mombak ? Mombak : 2 + random() % 6);
    record.column = static_cast<int16_t>(FirstColumn + random() % Columns);
    record.row = static_cast<int16_t>(FirstRow + random() % Rows);
  }
  return table;
}

TEST(LevelFormat, RandomLevelsSurviveEncodeAndDecode) {
  // A fixed seed makes mt19937 give the same sequence on every run, so a failing round can be
  // repeated.
  std::mt19937 random(20261220);
  for (int round = 0; round < 300; ++round) {
    const LevelField field = RandomLevel(random);
    const CreatureTable table = RandomTable(random);

    const Bytes levelBytes = EncodeLevel(field);
    const Bytes creatureBytes = EncodeCreatures(table);
    // 493 is 29 columns times 17 rows, one byte per cell, with no header.
    ASSERT_EQ(levelBytes.size(), 493u);
    // Two bytes of count, then six per counted record: a count of 15 gives 92 bytes. The stale
    // records that RandomTable leaves past the count would show up here as extra length.
    ASSERT_EQ(creatureBytes.size(), 2u + 6u * table.count);

    const auto level = DecodeLevel(levelBytes);
    ASSERT_TRUE(level.ok()) << level.error().message;
    EXPECT_EQ(level.value(), field);
    const auto creatures = DecodeCreatures(creatureBytes);
    ASSERT_TRUE(creatures.ok()) << creatures.error().message;
    ASSERT_EQ(creatures.value().size(), static_cast<size_t>(table.count));
    // Table records are numbered from 1 and the decoded vector from 0, hence the shift by one.
    for (int i = 1; i <= table.count; ++i) EXPECT_EQ(creatures.value()[i - 1], table.Record(i)) << "record " << i;
  }
}

TEST(LevelFormat, CellsGoRowByRowOneBytePerCell) {
  LevelField field;
  // At takes the column first, then the row, and both start at 2. A cell's byte is (row - 2) * 29
  // + (column - 2): (30, 2) is byte 28, (2, 3) starts the next row at 29, (5, 10) is 8 * 29 + 3 =
  // 235 and (30, 18) is 16 * 29 + 28 = 492.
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
  // In memory a record is in-use mark, type, column, row. In the file it is column, row, type, and
  // the mark is not stored. So {-1, 3, 30, 18} becomes 30, 0, 18, 0, 3, 0, and swapping two fields
  // on either side breaks the comparison below.
  table.Record(1) = {-1, 1, 2, 2};
  table.Record(2) = {-1, 3, 30, 18};
  table.Record(3) = {-1, 7, 10, 5};
  table.Record(4) = {-1, 5, 4, 4};  // past the count: not written
  const Bytes expected = {3, 0, 2, 0, 2, 0, 1, 0, 30, 0, 18, 0, 3, 0, 10, 0, 5, 0, 7, 0};
  EXPECT_EQ(EncodeCreatures(table), expected);

  const auto decoded = DecodeCreatures(expected);
  ASSERT_TRUE(decoded.ok());
  const std::vector<CreatureRecord> records = {{-1, 1, 2, 2}, {-1, 3, 30, 18}, {-1, 7, 10, 5}};
  EXPECT_EQ(decoded.value(), records);
}

TEST(LevelFormat, EncodedSizesAreExact) {
  EXPECT_EQ(EncodeLevel(LevelField{}).size(), 493u);
  for (int count = 0; count <= MaxCreatures; ++count) {
    CreatureTable table;
    table.count = static_cast<int16_t>(count);
    // All fifteen records are filled whatever the count, so a size that followed the filled
    // records instead of the count would be wrong for every count but the last.
    for (int i = 1; i <= MaxCreatures; ++i) table.Record(i) = {-1, static_cast<int16_t>(i == 1 ? 1 : 2), 2, 2};
    EXPECT_EQ(EncodeCreatures(table).size(), 2u + 6u * count);
  }
}

TEST(LevelFormat, ShortFilesReadTheMissingBytesAsZero) {
  const auto empty = DecodeLevel(Bytes{});
  ASSERT_TRUE(empty.ok());
  // A default LevelField has to equal a level of all zero cells for this to hold.
  EXPECT_EQ(empty.value(), LevelField{});

  const Bytes start = {4, 5, 6};
  const auto shortLevel = DecodeLevel(start);
  ASSERT_TRUE(shortLevel.ok());
  LevelField expected;
  expected.At(2, 2) = 4;
  expected.At(3, 2) = 5;
  expected.At(4, 2) = 6;
  EXPECT_EQ(shortLevel.value(), expected);

  // With no byte or only one, the missing part of the two-byte count reads as zero, so the result
  // is an empty table and not an error.
  for (const Bytes& noCount : {Bytes{}, Bytes{0}}) {
    const auto creatures = DecodeCreatures(noCount);
    ASSERT_TRUE(creatures.ok());
    EXPECT_TRUE(creatures.value().empty());
  }
  // A count of 1 with the type cut off: the type reads as 0, outside 1..7.
  const auto cut = DecodeCreatures(Bytes{1, 0, 5, 0, 6, 0});
  ASSERT_FALSE(cut.ok());
  // The count takes bytes 0 and 1, the column 2 and 3, the row 4 and 5, so the type would begin at
  // 6, just past the six bytes given. The error offset may therefore equal the file's length.
  EXPECT_EQ(cut.error().offset, 6u);
  EXPECT_EQ(cut.error().value, 0);
}

TEST(LevelFormat, BytesPastTheFormatAreIgnored) {
  // The tail is 0xFF because 255 is no valid block number: if the decoder looked even one byte
  // past 493, it would refuse the level.
  Bytes level(600, 0xFF);
  std::fill(level.begin(), level.begin() + 493, 12);
  const auto decodedLevel = DecodeLevel(level);
  ASSERT_TRUE(decodedLevel.ok());
  EXPECT_EQ(decodedLevel.value().At(30, 18), 12);

  // One record, then the tail of an older, longer file with a bad record.
  const Bytes creatures = {1, 0, 3, 0, 4, 0, 1, 0, 99, 0, 99, 0, 99, 0};
  const auto decoded = DecodeCreatures(creatures);
  ASSERT_TRUE(decoded.ok());
  // The tail holds 99 for column, row and type, all out of range, so success shows that the count
  // alone decides how many records are checked.
  ASSERT_EQ(decoded.value().size(), 1u);
}

struct BadLevelCase {
  size_t offset;
  uint8_t value;
};

TEST(LevelFormat, BlockNumbersAboveTwentyAreRefusedWithOffsetAndValue) {
  // The offsets are the first cell, one in the middle and the last. 128 and 255 would turn
  // negative if a byte were read as signed, and the error must still report them as positive.
  for (const BadLevelCase& c : {BadLevelCase{0, 21}, BadLevelCase{100, 255}, BadLevelCase{492, 128}}) {
    Bytes bytes(493, 1);
    bytes[c.offset] = c.value;
    const auto decoded = DecodeLevel(bytes);
    ASSERT_FALSE(decoded.ok()) << c.offset;
    EXPECT_EQ(decoded.error().offset, c.offset);
    EXPECT_EQ(decoded.error().value, c.value);
    EXPECT_EQ(decoded.error().message, "block number must be 0..20");
  }
}

struct BadCreatureCase {
  const char* what;
  Bytes bytes;
  // Offset of the low byte of the refused field, counted from the start of the file: the type of
  // record 2 is at 8 + 4 = 12.
  size_t offset;
  // Signed, since the file's 16-bit numbers are: 0xFF, 0xFF reads as -1 and 0x00, 0x80 as -32768.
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
  // Each case breaks a single rule, so the expected offset and message do not depend on the order
  // in which the decoder checks the fields.
  for (const BadCreatureCase& c : cases) {
    const auto decoded = DecodeCreatures(c.bytes);
    ASSERT_FALSE(decoded.ok()) << c.what;
    EXPECT_EQ(decoded.error().offset, c.offset) << c.what;
    EXPECT_EQ(decoded.error().value, c.value) << c.what;
    EXPECT_EQ(decoded.error().message, c.message) << c.what;
  }
}

TEST(LevelFormat, FifteenCreaturesWithoutMombakAreAccepted) {
  CreatureTable table;
  table.count = MaxCreatures;
  // The columns run from 3 to 17 in the last row, all within range, and type 2 stands in record 1
  // too: MOMBAK may be absent, it just may not come later.
  for (int i = 1; i <= MaxCreatures; ++i) table.Record(i) = {-1, 2, static_cast<int16_t>(i + 2), 18};
  const auto decoded = DecodeCreatures(EncodeCreatures(table));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().size(), 15u);
}

// ---- files on disk ----

class LevelFiles : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
  // buffer, and folder_ can be set only after the call.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mbk_level_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  // Some tests take write permission off the folder, and its entries could not be removed without
  // it, so the owner's rights are put back first. Errors go into ec and are dropped, so cleaning
  // up cannot fail a test.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder_, ec);
  }

  static Bytes Read(const fs::path& path) { return testsupport::ReadBytes(path); }
  static void Write(const fs::path& path, const Bytes& bytes) { testsupport::WriteBytes(path, bytes); }
  // Tests compare this whole set of names, which makes a leftover temporary show up as an extra
  // entry.
  std::set<std::string> Names() const { return testsupport::NamesIn(folder_); }

  // An old pair on disk, to see that a failed save leaves it alone.
  void WriteOldPair() {
    Write(folder_ / "old.lvl", oldLevel_);
    Write(folder_ / "old.cre", oldCreatures_);
  }
  void ExpectOldPairIntact() {
    // Comparing the bytes is the strict check. Decoding them as well shows that the old pair is a
    // loadable one and not merely unchanged.
    EXPECT_EQ(Read(folder_ / "old.lvl"), oldLevel_);
    EXPECT_EQ(Read(folder_ / "old.cre"), oldCreatures_);
    const auto level = DecodeLevel(Read(folder_ / "old.lvl"));
    const auto creatures = DecodeCreatures(Read(folder_ / "old.cre"));
    EXPECT_TRUE(level.ok());
    EXPECT_TRUE(creatures.ok());
  }

  fs::path folder_;
  // Old and new contents differ in value for the level and also in length for the creatures, 14
  // bytes against 8, so a mixed or half-written file cannot pass for either.
  Bytes oldLevel_ = Bytes(493, 7);
  Bytes oldCreatures_ = {2, 0, 2, 0, 2, 0, 1, 0, 9, 0, 9, 0, 4, 0};
  Bytes newLevel_ = Bytes(493, 12);
  Bytes newCreatures_ = {1, 0, 30, 0, 18, 0, 1, 0};
  PosixFileLayer posix_;
};

TEST_F(LevelFiles, SaveWritesExactlyThePairAndNothingElse) {
  // SaveLevelPair returns an empty optional on success and otherwise the file's name and the
  // reason.
  ASSERT_EQ(SaveLevelPair(folder_, "maze", newLevel_, newCreatures_, posix_), std::nullopt);
  EXPECT_EQ(Read(folder_ / "maze.lvl"), newLevel_);
  EXPECT_EQ(Read(folder_ / "maze.cre"), newCreatures_);
  EXPECT_EQ(Names(), (std::set<std::string>{"maze.cre", "maze.lvl"}));
}

TEST_F(LevelFiles, SaveOverALongerFileLeavesNoOldTail) {
  // Both start out longer than what is saved: 800 bytes against 493, and 92, the size of a full
  // creature file, against 8.
  Write(folder_ / "maze.lvl", Bytes(800, 3));
  Write(folder_ / "maze.cre", Bytes(92, 5));
  ASSERT_EQ(SaveLevelPair(folder_, "maze", newLevel_, newCreatures_, posix_), std::nullopt);
  EXPECT_EQ(fs::file_size(folder_ / "maze.lvl"), 493u);
  EXPECT_EQ(fs::file_size(folder_ / "maze.cre"), 2u + 6u * 1);
  EXPECT_EQ(Read(folder_ / "maze.cre"), newCreatures_);
}

// Writing in place kept a file's permissions; the new file that replaces it
// is created with them, so a level kept private does not become readable
// to all.
TEST_F(LevelFiles, SaveKeepsThePermissionsOfTheFilesItReplaces) {
  // The umask belongs to the whole process and decides the mode of new files, so it is set to a
  // known value while both saves run.
  const mode_t oldMask = ::umask(022);
  WriteOldPair();
  // The modes 0600 and 0640 differ from each other and from the 0644 a new file gets under this
  // mask, so a mode that was not carried over, or was taken from the wrong file, is noticed.
  fs::permissions(folder_ / "old.lvl", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(folder_ / "old.cre", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_);
  ASSERT_EQ(SaveLevelPair(folder_, "new", newLevel_, newCreatures_, posix_), std::nullopt);
  ::umask(oldMask);
  ASSERT_EQ(error, std::nullopt);
  EXPECT_EQ(fs::status(folder_ / "old.lvl").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder_ / "old.cre").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A new pair gets what the umask leaves of read and write for all.
  const auto fresh = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  // Read and write for all is 0666, and the mask 022 takes write from group and others, leaving
  // 0644.
  EXPECT_EQ(fs::status(folder_ / "new.lvl").permissions(), fresh);
  EXPECT_EQ(fs::status(folder_ / "new.cre").permissions(), fresh);
}

// Writes a few bytes per call, as a pipe or a slow disk may.
class TrickleLayer : public PosixFileLayer {
 public:
  // Accepts at most 7 bytes and reports through written how many went out. The caller has to go on
  // from there: 493 bytes take 70 calls of 7 and one of 3, the 8 creature bytes one of 7 and one
  // of 1.
  int Write(int fd, const uint8_t* data, size_t size, size_t& written) override {
    return PosixFileLayer::Write(fd, data, std::min<size_t>(size, 7), written);
  }
};

TEST_F(LevelFiles, ShortWritesAreCarriedOnToTheEnd) {
  TrickleLayer trickle;
  ASSERT_EQ(SaveLevelPair(folder_, "maze", newLevel_, newCreatures_, trickle), std::nullopt);
  EXPECT_EQ(Read(folder_ / "maze.lvl"), newLevel_);
  EXPECT_EQ(Read(folder_ / "maze.cre"), newCreatures_);
}

TEST_F(LevelFiles, MissingFolderIsToldAndCreatesNothing) {
  const auto error = SaveLevelPair(folder_ / "nowhere", "maze", newLevel_, newCreatures_, posix_);
  ASSERT_TRUE(error.has_value());
  // The level file is handled first, so it is the one named, and under its final name and not that
  // of a temporary.
  EXPECT_EQ(error->file, "maze.lvl");
  EXPECT_EQ(error->reason, std::strerror(ENOENT));
  EXPECT_TRUE(Names().empty());
}

TEST_F(LevelFiles, FolderThatIsAFileIsTold) {
  Write(folder_ / "plain", Bytes{1});
  const auto error = SaveLevelPair(folder_ / "plain", "maze", newLevel_, newCreatures_, posix_);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->reason, std::strerror(ENOTDIR));
  EXPECT_EQ(Names(), std::set<std::string>{"plain"});
}

TEST_F(LevelFiles, NameThatIsAFolderLeavesTheOldPair) {
  // Refused before anything is written, so the other file is not replaced
  // alone either.
  for (const char* folderName : {"old.lvl", "old.cre"}) {
    SCOPED_TRACE(folderName);
    WriteOldPair();
    fs::remove(folder_ / folderName);
    fs::create_directory(folder_ / folderName);
    const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->file, folderName);
    EXPECT_EQ(error->reason, std::strerror(EISDIR));
    // The file that was not turned into a folder must keep its old bytes, whichever of the two it
    // is.
    const char* otherName = std::string(folderName) == "old.lvl" ? "old.cre" : "old.lvl";
    EXPECT_EQ(Read(folder_ / otherName), std::string(otherName) == "old.lvl" ? oldLevel_ : oldCreatures_);
    EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
    // The folder has to go before the next round, where WriteOldPair needs that name for a plain
    // file again.
    fs::remove_all(folder_ / folderName);
  }
}

// Runs body in a child process and returns its exit status; body returns
// 0 for success, 77 for "cannot be tried here", anything else for a fault.
template <typename Body>
int InChild(Body body) {
  // The child works on a copy of the process, so giving up rights or changing mounts there does
  // not touch the test run. It leaves through _exit, which skips destructors and exit handlers, so
  // the fixture's folder stays for the parent. Checks recorded in the child would be lost with it,
  // which is why body answers with a number.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  // A failed fork or wait, or a child ended by a signal, gives -1, which no caller takes for
  // success or for a skip.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(LevelFiles, ReadOnlyFolderIsToldAndLeavesTheOldPair) {
  WriteOldPair();
  // The superuser writes anywhere, so a root test run saves as "nobody",
  // for whom the folder is read-only.
  const bool root = ::geteuid() == 0;
  // For root the folder becomes 0705, so that another user can enter and read it but not create
  // files; otherwise it is 0500 for the owner.
  fs::permissions(folder_, root ? fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec
                                : fs::perms::owner_read | fs::perms::owner_exec);
  const int status = InChild([&] {
    // setuid called by root gives up the rights for good, so it may only happen in the child.
    if (root && ::setuid(65534) != 0) return 77;
    const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_);
    if (!error) return 1;
    return error->file == "old.lvl" && error->reason == std::strerror(EACCES) ? 0 : 2;
  });
  // Write permission comes back before the skip and the checks, so that each way out leaves a
  // folder that can be cleaned up.
  fs::permissions(folder_, fs::perms::owner_all);
  if (status == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
  EXPECT_EQ(status, 0) << "1: the save succeeded, 2: the wrong file or reason";
  ExpectOldPairIntact();
  EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
}

// A file made read-only is one the user did not want overwritten: the old
// program could not open it for writing, and a rename over it must not
// slip past that. Either file of the pair refuses the whole save.
TEST_F(LevelFiles, ReadOnlyFileIsToldAndLeavesTheOldPair) {
  const bool root = ::geteuid() == 0;
  for (const char* readOnly : {"old.lvl", "old.cre"}) {
    SCOPED_TRACE(readOnly);
    WriteOldPair();
    constexpr auto readWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    // Both files are made writable first, so that in each round only the one named by readOnly can
    // be the cause of the refusal.
    for (const char* name : {"old.lvl", "old.cre"}) fs::permissions(folder_ / name, readWrite);
    fs::permissions(folder_ / readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The superuser writes anything, so a root test run saves as "nobody",
    // for whom the folder is writable and the file is not.
    if (root) fs::permissions(folder_, fs::perms::all);
    // A rename needs rights on the folder, not on the file it replaces, so the system alone would
    // let this save through. The EACCES expected here has to come from the save testing the old
    // file itself.
    const int status = InChild([&] {
      if (root && ::setuid(65534) != 0) return 77;
      const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, posix_);
      if (!error) return 1;
      return error->file == readOnly && error->reason == std::strerror(EACCES) ? 0 : 2;
    });
    fs::permissions(folder_, fs::perms::owner_all);
    if (status == 77) GTEST_SKIP() << "cannot give up the superuser's rights here";
    EXPECT_EQ(status, 0) << "1: the save succeeded, 2: the wrong file or reason";
    ExpectOldPairIntact();
    EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
  }
}

// A real full disk: a 16 KiB memory file system, mounted in a mount
// namespace of a child process so that nothing outlives the test. Needs
// the rights to mount; elsewhere the injected failures below stand in.
TEST_F(LevelFiles, FullDiskLeavesTheOldPair) {
  const fs::path small = folder_ / "small";
  fs::create_directory(small);
  const int status = InChild([&] {
    // The child gets its own table of mounts, which goes away when the child ends.
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    // Where mounts are shared, a new one would spread back to the parent's namespace, so
    // everything from the root down is made private before the tmpfs is mounted.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    // With 4096-byte pages this is room for four, of which each old file takes one.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) return 77;
    Write(small / "old.lvl", oldLevel_);
    Write(small / "old.cre", oldCreatures_);
    // Fill what is left, page by page, until the file system refuses.
    {
      // Sixteen pages are more than the file system holds, so the loop ends on a refused write.
      // The flush sends each page out at once; otherwise the refusal would be noticed late.
      std::ofstream filler(small / "filler", std::ios::binary);
      const std::string page(4096, 'x');
      for (int i = 0; i < 16 && filler; ++i) filler.write(page.data(), page.size()) << std::flush;
    }
    const auto error = SaveLevelPair(small, "old", newLevel_, newCreatures_, posix_);
    if (!error) return 1;
    if (error->reason != std::strerror(ENOSPC)) return 2;
    // The comparison is made in here because the mount cannot be seen from the parent.
    if (Read(small / "old.lvl") != oldLevel_ || Read(small / "old.cre") != oldCreatures_) return 3;
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(small)) ++entries;
    // The three entries are the old pair and the filler; a fourth would be a temporary.
    return entries == 3 ? 0 : 4;
  });
  if (status == 77) GTEST_SKIP() << "no rights to mount a small file system here";
  EXPECT_EQ(status, 0) << "1: the save succeeded, 2: not ENOSPC, 3: the old pair changed, 4: a temporary was left";
}

// Fails the n-th call of one kind with a chosen error: a full disk, a
// failing flush, a refused rename.
class FailingLayer : public PosixFileLayer {
 public:
  enum class Call { Open, Write, Fsync, Close, Rename };
  // nth counts from 1 and only among calls of the chosen kind.
  FailingLayer(Call call, int nth, int error) : call_(call), nth_(nth), error_(error) {}

  int Open(const fs::path& path, int flags, mode_t mode, int& fd) override {
    if (Fails(Call::Open)) return error_;
    return PosixFileLayer::Open(path, flags, mode, fd);
  }
  int Write(int fd, const uint8_t* data, size_t size, size_t& written) override {
    // The comma expression sets written to 0 and then returns the error, so the caller sees that
    // no byte was taken.
    if (Fails(Call::Write)) return written = 0, error_;
    return PosixFileLayer::Write(fd, data, size, written);
  }
  int Fsync(int fd) override { return Fails(Call::Fsync) ? error_ : PosixFileLayer::Fsync(fd); }
  int Close(int fd) override {
    // The descriptor is really closed before the error is reported, so the simulated failure does
    // not leak one.
    const int result = PosixFileLayer::Close(fd);
    return Fails(Call::Close) ? error_ : result;
  }
  int Rename(const fs::path& from, const fs::path& to) override {
    return Fails(Call::Rename) ? error_ : PosixFileLayer::Rename(from, to);
  }

 private:
  // The && stops at a call of another kind, so seen_ advances only for the chosen one. With Write
  // and 2, the first write makes it 1 and passes, the second makes it 2 and fails, and the third
  // passes again. Only one call fails, so the save's cleanup afterwards meets a working layer.
  bool Fails(Call call) { return call == call_ && ++seen_ == nth_; }
  Call call_;
  int nth_;
  int error_;
  int seen_ = 0;
};

struct FailureCase {
  const char* what;
  FailingLayer::Call call;
  int nth;
  int error;
  const char* file;
};

TEST_F(LevelFiles, AnyFailureBeforeTheRenamesLeavesTheOldPairAndNoTemporary) {
  // The numbers rest on the order of steps in a save: the level file comes before the creature
  // file, and each is opened, written, flushed and closed once. So the second open or flush
  // belongs to old.cre. A change in that order, or an extra open through the layer, needs new
  // numbers here.
  const FailureCase cases[] = {
      {"disk full on the level file", FailingLayer::Call::Write, 1, ENOSPC, "old.lvl"},
      {"disk full on the creature file", FailingLayer::Call::Write, 2, ENOSPC, "old.cre"},
      {"no descriptor left", FailingLayer::Call::Open, 2, EMFILE, "old.cre"},
      {"flush fails", FailingLayer::Call::Fsync, 2, EIO, "old.cre"},
      {"close fails", FailingLayer::Call::Close, 1, EIO, "old.lvl"},
      {"first rename refused", FailingLayer::Call::Rename, 1, EXDEV, "old.lvl"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOldPair();
    // A new layer for each case, since seen_ is not reset.
    FailingLayer failing(c.call, c.nth, c.error);
    const auto error = SaveLevelPair(folder_, "old", newLevel_, newCreatures_, failing);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->file, c.file);
    EXPECT_EQ(error->reason, std::strerror(c.error));
    ExpectOldPairIntact();
    EXPECT_EQ(Names(), (std::set<std::string>{"old.cre", "old.lvl"}));
  }
}

// Kills its own process at the first rename: both temporaries are complete,
// neither has replaced its old file.
class KilledBeforeRenames : public PosixFileLayer {
 public:
  // SIGKILL cannot be caught, so no destructor or cleanup in the save gets to run, as in a real
  // crash.
  int Rename(const fs::path&, const fs::path&) override {
    ::raise(SIGKILL);
    return EINTR;
  }
};

TEST_F(LevelFiles, KillDuringASaveLeavesTheOldPairLoadable) {
  WriteOldPair();
  // InChild is of no use here, as it turns death by a signal into -1, and the signal is just what
  // has to be checked.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KilledBeforeRenames killed;
    SaveLevelPair(folder_, "old", newLevel_, newCreatures_, killed);
    ::_exit(3);  // not reached: the save must die inside
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // If the save returned, the child would exit with 3 and this would fail, so the test cannot pass
  // without reaching a rename.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  ExpectOldPairIntact();
  // What the killed save left is hidden and no level file to any listing.
  for (const std::string& name : Names()) {
    if (name == "old.lvl" || name == "old.cre") continue;
    EXPECT_EQ(name.front(), '.') << name;
    EXPECT_FALSE(name.ends_with(".lvl")) << name;
    EXPECT_FALSE(name.ends_with(".cre")) << name;
  }
}

TEST_F(LevelFiles, ReadingAMissingFileCreatesNothing) {
  const ReadResult result = ReadWholeFile(folder_ / "gone.lvl", 493);
  // Missing is a status of its own, so a caller can tell an absent file from one that cannot be
  // read.
  EXPECT_EQ(result.status, ReadStatus::Missing);
  EXPECT_TRUE(Names().empty());
}

TEST_F(LevelFiles, ReadingAFolderOrAPipeFails) {
  fs::create_directory(folder_ / "dir.lvl");
  const ReadResult folder = ReadWholeFile(folder_ / "dir.lvl", 493);
  EXPECT_EQ(folder.status, ReadStatus::Failed);
  EXPECT_EQ(folder.reason, std::strerror(EISDIR));

  ASSERT_EQ(::mkfifo((folder_ / "pipe.lvl").c_str(), 0600), 0);
  // Nobody opens the pipe for writing, and a plain blocking open for reading would wait for a
  // writer. The call has to answer without that wait, or the test hangs.
  const ReadResult pipe = ReadWholeFile(folder_ / "pipe.lvl", 493);
  EXPECT_EQ(pipe.status, ReadStatus::Failed);
  EXPECT_EQ(pipe.reason, "not a regular file");
}

TEST_F(LevelFiles, ReadingTakesAtMostTheLimit) {
  Bytes big(1000);
  // The values count up and wrap from 255 to 0, so bytes taken from a wrong starting point would
  // not match.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i);
  Write(folder_ / "big.lvl", big);
  const ReadResult limited = ReadWholeFile(folder_ / "big.lvl", 493);
  ASSERT_EQ(limited.status, ReadStatus::Ok);
  EXPECT_EQ(limited.bytes, Bytes(big.begin(), big.begin() + 493));

  Write(folder_ / "small.cre", Bytes{1, 0, 5});
  const ReadResult small = ReadWholeFile(folder_ / "small.cre", 92);
  ASSERT_EQ(small.status, ReadStatus::Ok);
  // A file below the limit comes back at its own length, here 3 bytes. Filling up with zeros is
  // left to the decoders.
  EXPECT_EQ(small.bytes, (Bytes{1, 0, 5}));
}

}  // namespace
}  // namespace editor
