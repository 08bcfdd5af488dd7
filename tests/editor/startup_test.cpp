// Start-up as a user meets it: the first screen and state, and the data
// files that the editor cannot start without.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/editor/editor_fixture.h"
#include "tests/support/ordinary_user.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty vector and no error, so callers check the size before
// they compare contents.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so shorter contents leave no tail of the old file. An empty vector makes a file
// of 0 bytes.
void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// DataFilesTest copies exactly these and then looks nowhere else for data, so a file that start-up
// needs must be in this list.
const char* const DataFiles[] = {"blocks10.blk", "mombak1A.blk", "mombak1B.blk", "en2.blk",    "en2x.blk",
                                 "en3.blk",      "en3x.blk",     "en4.blk",      "en4x.blk",   "en5a.blk",
                                 "en5ax.blk",    "en5b.blk",     "en5bx.blk",    "en6.blk",    "en6x.blk",
                                 "en7.blk",      "MAIN.PAL",     "scr13.FNT",    "mbklvls.doc"};

// Colour i takes the three bytes from 3 * i, so colour 255 ends at byte 767. The caller must pass
// at least 768 bytes; nothing is checked here.
platform::Palette PaletteOf(const std::vector<uint8_t>& bytes) {
  platform::Palette palette{};
  for (int i = 0; i < 256; ++i) palette[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return palette;
}

TEST_F(EditorFixture, StartsWithAnEmptyLevelPlacingBlocks) {
  Start();
  const editor::EditorState& state = ed.state;
  EXPECT_EQ(state.level.creatures.count, 0);
  for (int16_t cell : state.level.field.cells()) ASSERT_EQ(cell, 0);
  EXPECT_EQ(state.currentBlock, 1);
  EXPECT_EQ(state.currentCreature, 1);
  EXPECT_EQ(state.mode, editor::PlacingMode::Blocks);
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_TRUE(machine.mouse.Visible());
  // The palette must hold the bytes of the file as they are, without scaling.
  EXPECT_EQ(machine.palette, PaletteOf(ReadAll(fs::path(MBK_DATA_DIR) / "MAIN.PAL")));
  // Every empty cell shows block picture 0 under the grid lines.
  for (int row = 2; row <= 18; ++row)
    for (int column = 2; column <= 30; ++column) ASSERT_TRUE(CellShowsBlock(column, row, 0)) << column << "," << row;
}

// A picture takes 104 bytes, so the 21 blocks fill 2184. The file en7.blk holds eight pictures:
// four frames for slot 7, then four for slot 23 from byte 416. Frame 2 of slot 23 is thus at 416 +
// 104 = 520.
TEST_F(EditorFixture, PicturesGoToTheirSlots) {
  Start();
  const auto blocks = ReadAll(fs::path(MBK_DATA_DIR) / "blocks10.blk");
  // An assertion that stops the test, because std::equal below reads as many bytes from the file
  // as the slots hold and doesn't check where the file ends.
  ASSERT_GE(blocks.size(), 2184u);
  EXPECT_TRUE(std::equal(ed.state.blockImages.bytes.begin(), ed.state.blockImages.bytes.end(), blocks.begin()));
  const auto en7 = ReadAll(fs::path(MBK_DATA_DIR) / "en7.blk");
  ASSERT_GE(en7.size(), 832u);
  auto& creatures = ed.state.creatureImages;
  for (int frame = 1; frame <= 4; ++frame) {
    auto seventh = creatures.Picture(frame, 7);
    auto second = creatures.Picture(frame, 23);
    EXPECT_TRUE(std::equal(seventh.begin(), seventh.end(), en7.begin() + 104 * (frame - 1)));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), en7.begin() + 416 + 104 * (frame - 1)));
  }
  const auto mombakB = ReadAll(fs::path(MBK_DATA_DIR) / "mombak1B.blk");
  // Slot 17 is 1 + 16, the same step of 16 that leads from slot 7 to slot 23.
  auto slot17 = creatures.Picture(1, 17);
  EXPECT_TRUE(std::equal(slot17.begin(), slot17.end(), mombakB.begin()));
  // Slots that no file fills stay zero.
  for (int slot : {8, 9, 15, 16, 18, 40})
    for (int frame = 1; frame <= 4; ++frame)
      for (uint8_t b : creatures.Picture(frame, slot)) ASSERT_EQ(b, 0) << slot;
}

// A data folder of copies, one of which the test spoils.
class DataFilesTest : public EditorFixture {
 protected:
  // The list of data folders is replaced, not extended, so a file spoiled in the copy can't be
  // found intact in the real data folder.
  void SetUp() override {
    EditorFixture::SetUp();
    data = MakeTempFolder("data");
    ASSERT_FALSE(data.empty());
    for (const char* name : DataFiles) fs::copy_file(fs::path(MBK_DATA_DIR) / name, data / name);
    machine.dataFolders = {data};
  }
  // The owner's rights come back first, since one test takes away the right to write in the folder
  // and its files could not be removed without it. The error_code forms keep a failed clean-up
  // from throwing.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(data, fs::perms::owner_all, ec);
    fs::remove_all(data, ec);
    EditorFixture::TearDown();
  }
  // Start-up that must stop: the exit status and the line on stderr.
  std::string StartExpectingStop() {
    testing::internal::CaptureStderr();
    // Stays -1 if Start returns normally, so a start-up that wrongly succeeds fails the check for
    // status 1.
    int status = -1;
    try {
      Start();
    } catch (const platform::ProgramExit& exit) {
      status = exit.status;
    }
    // This also ends the capture, which lets the tests call the helper again and again in a loop.
    std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // Stopped before the display was switched or anything polled, so the
    // window never opened.
    EXPECT_EQ(machine.mode, platform::VideoMode::Text);
    // The count is never reset here, so in a loop it also covers the failed start-ups before this
    // one.
    EXPECT_EQ(host.polls, 0u);
    return line;
  }
  fs::path data;
};

// Each file is moved aside and put back in the same round, so exactly one is missing at a time and
// the message can only be about that one.
TEST_F(DataFilesTest, AMissingFileStopsStartUpNamingIt) {
  for (const char* name : {"blocks10.blk", "mombak1A.blk", "en5bx.blk", "en7.blk", "MAIN.PAL", "scr13.FNT"}) {
    SCOPED_TRACE(name);
    fs::rename(data / name, data / "aside");
    std::string line = StartExpectingStop();
    // A result of 0 from rfind with start position 0 means that the line begins with the prefix.
    EXPECT_EQ(line.rfind("mbkedit: ", 0), 0u) << line;
    EXPECT_NE(line.find(name), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_FALSE(fs::exists(work / name)) << "a read created the file";
    fs::rename(data / "aside", data / name);
  }
}

// The superuser reads and writes every file: these start-ups are an
// ordinary user's, who owns the copies.
TEST_F(DataFilesTest, AnUnreadableFileStopsStartUp) {
  // The ordinary user must own both folders, since start-up runs with that user's rights below.
  ASSERT_TRUE(testsupport::HandToOrdinaryUser(work));
  ASSERT_TRUE(testsupport::HandToOrdinaryUser(data));
  for (const char* name : {"en3.blk", "MAIN.PAL"}) {
    SCOPED_TRACE(name);
    // Without any permission bits even the owner is refused, which gives the EACCES whose text is
    // looked for below.
    fs::permissions(data / name, fs::perms::none);
    const int status = testsupport::AsOrdinaryUser([&] {
      std::string line = StartExpectingStop();
      EXPECT_NE(line.find(name), std::string::npos) << line;
      EXPECT_NE(line.find(std::strerror(EACCES)), std::string::npos) << line;
      return 0;
    });
    // Checked before the status is compared, so a system where the rights can't be dropped skips
    // the test and doesn't fail it.
    if (status == testsupport::CannotTry) GTEST_SKIP() << "cannot give up the superuser's rights here";
    EXPECT_EQ(status, 0);
    // Gives the rights back before the next round; otherwise en3.blk would still be unreadable
    // when MAIN.PAL is the file under test.
    fs::permissions(data / name, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(DataFilesTest, ReadOnlyDataFilesAreEnough) {
  ASSERT_TRUE(testsupport::HandToOrdinaryUser(work));
  ASSERT_TRUE(testsupport::HandToOrdinaryUser(data));
  for (const char* name : DataFiles) fs::permissions(data / name, fs::perms::owner_read | fs::perms::group_read);
  // The folder keeps its execute right, without which no file in it can be reached by name. With
  // the write right gone, start-up can't create anything there either.
  fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
  const int status = testsupport::AsOrdinaryUser([&] {
    Start();
    EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
    return 0;
  });
  if (status == testsupport::CannotTry) GTEST_SKIP() << "cannot give up the superuser's rights here";
  EXPECT_EQ(status, 0);
}

// A data file that is not what it must be stops start-up with one line
// naming it and why, instead of an editor with black colours, blank
// pictures or blank labels, or one that hangs on a pipe before its window
// opens. Pipes are made in the current folder, which is searched first.
struct DamagedDataCase {
  const char* what;
  const char* file;
  // Pipe makes a named pipe of that name in the current folder, Bytes replaces the whole copy with
  // the given bytes, and Spoil changes a single byte of the real contents.
  enum { Pipe, Bytes, Spoil } kind;
  std::vector<uint8_t> bytes;  // the whole file
  // Looked for as a part of the line, so the text around it may differ.
  const char* reason;
  size_t offset = 0;  // for Spoil: the byte of the real file that changes
  uint8_t value = 0;
};

TEST_F(DataFilesTest, ADamagedDataFileStopsStartUpNamingItAndWhy) {
  // Builds a font file: one byte of width, one of height, then the glyph bytes. With 6, 8 and 2000
  // it is 2002 bytes long, while 256 glyphs of 8 bytes and the two size bytes need 2050.
  const auto font = [](uint8_t width, uint8_t height, size_t glyphBytes) {
    std::vector<uint8_t> bytes(2 + glyphBytes, 0x70);
    bytes[0] = width, bytes[1] = height;
    return bytes;
  };
  // The sizes lie just beside the limits, such as 767 and 769 around 768. In the 266-column case
  // the second byte of picture 2 becomes 1: the width is stored low byte first, so 10 turns into
  // 10 + 256. The 0 x 10 case clears the first byte of picture 3, at 312.
  const DamagedDataCase cases[] = {
      {"a pipe for the palette", "MAIN.PAL", DamagedDataCase::Pipe, {}, "not a regular file"},
      {"a pipe for the blocks", "blocks10.blk", DamagedDataCase::Pipe, {}, "not a regular file"},
      {"a pipe for en7", "en7.blk", DamagedDataCase::Pipe, {}, "not a regular file"},
      {"a pipe for the font", "scr13.FNT", DamagedDataCase::Pipe, {}, "not a regular file"},
      {"an empty palette", "MAIN.PAL", DamagedDataCase::Bytes, {}, "it is 0 bytes long, and 256 colours need 768"},
      {"a palette one short", "MAIN.PAL", DamagedDataCase::Bytes, std::vector<uint8_t>(767, 1),
       "it is 767 bytes long, and 256 colours need 768"},
      {"a palette too long", "MAIN.PAL", DamagedDataCase::Bytes, std::vector<uint8_t>(769, 1),
       "it is 769 bytes long, more than the 768 it can hold"},
      {"an 8-bit colour",
       "MAIN.PAL",
       DamagedDataCase::Spoil,
       {},
       "byte 100 holds 64, colour components go from 0 to 63",
       100,
       64},
      {"empty blocks", "blocks10.blk", DamagedDataCase::Bytes, {}, "it is 0 bytes long, and its 21 pictures need 2184"},
      {"1000 bytes of blocks", "blocks10.blk", DamagedDataCase::Bytes, std::vector<uint8_t>(1000, 0),
       "it is 1000 bytes long, and its 21 pictures need 2184"},
      {"blocks too long", "blocks10.blk", DamagedDataCase::Bytes, std::vector<uint8_t>(2185, 0),
       "it is 2185 bytes long, more than the 2184 it can hold"},
      {"half of en7", "en7.blk", DamagedDataCase::Bytes, std::vector<uint8_t>(416, 0),
       "it is 416 bytes long, and its 8 pictures need 832"},
      {"a creature file short by one", "en4x.blk", DamagedDataCase::Bytes, std::vector<uint8_t>(415, 0),
       "it is 415 bytes long, and its 4 pictures need 416"},
      {"a picture of 0 x 10", "en2.blk", DamagedDataCase::Spoil, {}, "picture 3 is 0 x 10, not 10 x 10", 104 * 3, 0},
      {"a picture that claims 266 columns",
       "en4.blk",
       DamagedDataCase::Spoil,
       {},
       "picture 2 is 266 x 10, not 10 x 10",
       104 * 2 + 1,
       1},
      {"a 2-byte font", "scr13.FNT", DamagedDataCase::Bytes, {6, 8}, "is 2 bytes long; 256 glyphs of 6 x 8 need 2050"},
      {"a font cut short", "scr13.FNT", DamagedDataCase::Bytes, font(6, 8, 2000),
       "is 2002 bytes long; 256 glyphs of 6 x 8 need 2050"},
  };
  for (const DamagedDataCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path original = data / c.file;
    // A copy and not a move, because Spoil still reads the original and a Pipe case leaves it in
    // place.
    fs::copy_file(original, data / "aside", fs::copy_options::overwrite_existing);
    if (c.kind == DamagedDataCase::Pipe) {
      ASSERT_EQ(::mkfifo((work / c.file).c_str(), 0600), 0);
    } else if (c.kind == DamagedDataCase::Bytes) {
      WriteAll(original, c.bytes);
    } else {
      auto bytes = ReadAll(original);
      // The checked at() throws if an offset lies past the end of the real file, so a wrong table
      // entry can't write outside the vector.
      bytes.at(c.offset) = c.value;
      WriteAll(original, bytes);
    }
    const std::string line = StartExpectingStop();
    EXPECT_EQ(line.rfind("mbkedit: ", 0), 0u) << line;
    EXPECT_NE(line.find(std::string(c.file) + ": "), std::string::npos) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    // Does nothing when the case made no pipe. A pipe left behind would be found before the
    // restored file and spoil the later cases.
    fs::remove(work / c.file);
    // The rename replaces the damaged file, so each case, and the last start-up, begins with real
    // data.
    fs::rename(data / "aside", original);
  }
  // The real files pass, and the editor starts.
  Start();
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
}

TEST_F(DataFilesTest, APaletteFileGoneLaterKeepsTheColoursLastRead) {
  std::vector<uint8_t> ramp(768);
  // Keeps every component between 0 and 63, the range that start-up accepts.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i % 64);
  WriteAll(data / "MAIN.PAL", ramp);
  Start();
  const platform::Palette read = machine.palette;
  // If the ramp equalled the default colours, the comparison at the end could not tell kept
  // colours from reset ones.
  ASSERT_NE(read, platform::DefaultPalette());
  fs::remove(data / "MAIN.PAL");
  // Help goes to the text screen and back, which resets the colours.
  host.Key('h').Escape();
  RunPasses();
  EXPECT_EQ(machine.mode, platform::VideoMode::Graphics);
  EXPECT_EQ(machine.palette, read);
  EXPECT_FALSE(fs::exists(work / "MAIN.PAL"));
  EXPECT_FALSE(fs::exists(data / "MAIN.PAL"));
}

// The counterpart of the test before: here the file is still there with new contents, and coming
// back from the help screen must show them.
TEST_F(DataFilesTest, APaletteFileChangedLaterShowsAfterTheTextScreen) {
  Start();
  std::vector<uint8_t> grey(768, 21);
  // Bytes 765 to 767 are colour 255. Its three different values would also show components in the
  // wrong order, which the plain grey of colour 0 can't.
  grey[765] = 1, grey[766] = 2, grey[767] = 3;
  WriteAll(data / "MAIN.PAL", grey);
  host.Key('H').Escape();
  RunPasses();
  EXPECT_EQ(machine.palette[255], (platform::Rgb{1, 2, 3}));
  EXPECT_EQ(machine.palette[0], (platform::Rgb{21, 21, 21}));
}

}  // namespace
}  // namespace editortest
